/*
 * Checks the import of an old UpgradeServer file into the database of that name in the
 * executable's directory. A test builds the files it needs with Make, calls ImportSingleDB2x
 * through DatabaseImport and looks at the result, the error text and, after a success, the server
 * names in the target. The paths are fixed, so the fixture clears them before and after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "corvel/FileUtil.h"
#include "peltrix/SQLite3Conn.h"
#include "quenvale/DBImportImplHelper.h"

namespace {

using Peltrix::CSQLite3Conn;
using Peltrix::CSQLite3Recordset;

// The plug-in's side of the import, built as a plug-in builds it.
class DatabaseImport : public Quenvale::CDBImportImplHelper {
public:
    // Passes the call on so that a test can make it. strErrorInfo gets the reason of a failure and
    // is left alone on success.
    bool Import(QString& strErrorInfo, const QString& strPath, const std::string& strDBName) const {
        return ImportSingleDB2x(strErrorInfo, strPath, strDBName);
    }
};

// Schema for the target and the old file alike; a test appends its INSERT statements to a copy.
const std::vector<std::string> kTables = {
    "CREATE TABLE UpgradeServer (GUID VARCHAR(64), Name VARCHAR(64), LoginAddress VARCHAR(64), "
    "LoginPort INTEGER, AutoAdded INTEGER)",
    "CREATE TABLE Config (LocalUpgradeServerBeRemoved INTEGER)"};

class DBImportImplHelperTest : public ::testing::Test {
protected:
    void SetUp() override { Remove(); }
    void TearDown() override { Remove(); }

    void Remove() {
        std::error_code error;
        // The target is a single file beside the executable, while the old file has a folder of
        // its own that goes as a whole. Paths that do not exist are no error.
        std::filesystem::remove(m_strTarget, error);
        std::filesystem::remove_all(m_strOldDir, error);
    }

    static void Make(const std::string& strPath, std::vector<std::string> vecStatements) {
        CSQLite3Conn conn;
        conn.Open(strPath, true, "");
        for (const std::string& strSql : vecStatements) {
            conn.Execute(strSql);
        }
    }

    std::vector<std::string> ServerNames() {
        CSQLite3Conn conn;
        conn.Open(m_strTarget, false, "");
        CSQLite3Recordset rs;
        conn.Execute("SELECT Name FROM UpgradeServer ORDER BY rowid", rs);
        std::vector<std::string> vecNames;
        for (; !rs.IsEOF(); rs.Next()) {
            vecNames.push_back(rs.GetString(0));
        }
        return vecNames;
    }

    const std::string m_strTarget = Corvel::FileUtil::GetCurExeDirUtf8() + "UpgradeServer";
    // Non-ASCII in the path: it travels as UTF-8 from the QString to the file system.
    const std::string m_strOldDir = Corvel::FileUtil::GetCurExeDirUtf8() + "\xC3\xA4lter/";
    const std::string m_strOld = m_strOldDir + "UpgradeServer";
};

TEST_F(DBImportImplHelperTest, ImportsTheOldFileIntoTheDatabaseInTheExecutablesDirectory) {
    std::vector<std::string> vecCurrent = kTables;
    vecCurrent.push_back("INSERT INTO UpgradeServer VALUES ('{c}', 'current', '10.0.0.1', 80, 0)");
    Make(m_strTarget, vecCurrent);
    // SQLite creates a database file but not the folder for it.
    std::filesystem::create_directories(m_strOldDir);
    std::vector<std::string> vecOld = kTables;
    vecOld.push_back("INSERT INTO UpgradeServer VALUES ('{o}', 'old', '127.0.0.1', 15100, 1)");
    Make(m_strOld, vecOld);

    DatabaseImport import;
    // Starts with a text, so that the comparison below would notice if a successful import cleared
    // it.
    QString strError = "untouched";
    EXPECT_TRUE(import.Import(strError, QString::fromStdString(m_strOld), "UpgradeServer"));
    EXPECT_EQ(strError, "untouched");
    // The old rows replace the current ones. An import that added them would give "current" and
    // "old".
    EXPECT_EQ(ServerNames(), std::vector<std::string>{"old"});
}

TEST_F(DBImportImplHelperTest, FailureLeavesTheImportsReason) {
    // Only the target is made. SetUp removed the old folder, so the source is what is missing.
    Make(m_strTarget, kTables);
    DatabaseImport import;
    QString strError;
    EXPECT_FALSE(import.Import(strError, QString::fromStdString(m_strOld), "UpgradeServer"));
    EXPECT_TRUE(strError.contains("does not exist")) << strError.toStdString();
    EXPECT_TRUE(strError.contains(QString::fromStdString(m_strOld))) << strError.toStdString();
}

TEST_F(DBImportImplHelperTest, RefusesADatabaseItDoesNotKnow) {
    std::filesystem::create_directories(m_strOldDir);
    // The old file exists and holds the tables, so the unknown name is the only ground for the
    // refusal.
    Make(m_strOld, kTables);
    DatabaseImport import;
    QString strError;
    EXPECT_FALSE(import.Import(strError, QString::fromStdString(m_strOld), "Other"));
    EXPECT_EQ(strError, "unknown database Other");
    EXPECT_FALSE(std::filesystem::exists(Corvel::FileUtil::GetCurExeDirUtf8() + "Other"));
}

}  // namespace
