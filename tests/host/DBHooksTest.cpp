/*
 * Tests the objects through which the host checks, lists and imports the plug-in database, using
 * real SQLite files. Each test starts with a plug-in database that holds one server named
 * "current", and old databases made in a separate folder hold one named "old". The server names
 * read back afterwards therefore tell whether an import took place. Failures are judged by the
 * result, the error text and, for ImportDB, the captured log.
 */
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "TestDatabase.h"
#include "corvel/FileUtil.h"
#include "host/AbstractDBOperation.h"
#include "host/DBCheckImpl.h"
#include "peltrix/SQLite3Conn.h"
#include "quenvale/DBCheckOperation.h"
#include "support/LogCapture.h"

namespace {

using Peltrix::CSQLite3Conn;
using Peltrix::CSQLite3Recordset;
using Level = Corvel::details::CLog::Level;

class DBHooksTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { RemoveAll(); }

    // An empty folder for old files, and the plug-in database holding the server "current".
    void Reset() {
        RemoveAll();
        std::filesystem::create_directories(m_strOldDir);
        // RemoveAll has just deleted the database file, so the check must make it again before it
        // can be cleared and given its row.
        ASSERT_TRUE(TamberTest::CheckPluginDatabase());
        TamberTest::ClearPluginDatabase();
        Execute(TamberTest::PluginDatabasePath(), "INSERT INTO UpgradeServer VALUES ('{c}', 'current', '10.0.0.1', 80, 0)");
    }

    void RemoveAll() {
        // These overloads put file system errors into error instead of throwing, and it is ignored
        // because a clean-up often finds nothing to remove.
        std::error_code error;
        std::filesystem::remove_all(m_strOldDir, error);
        std::filesystem::remove(TamberTest::PluginDatabasePath(), error);
    }

    static void Execute(const std::string& strPath, const std::string& strSql) {
        CSQLite3Conn conn;
        conn.Open(strPath, true, "");
        conn.Execute(strSql);
    }

    // A database of an earlier installation holding one server named strName.
    void MakeOldDatabase(const std::string& strFile, const std::string& strName) {
        // The folder must exist already, which Reset sees to. The file gets exactly the name
        // given, with no extension added.
        const std::string strPath = m_strOldDir + strFile;
        Execute(strPath, "CREATE TABLE UpgradeServer (GUID TEXT, Name TEXT, LoginAddress TEXT, LoginPort INTEGER, "
                         "AutoAdded INTEGER)");
        Execute(strPath, "INSERT INTO UpgradeServer VALUES ('{o}', '" + strName + "', '127.0.0.1', 15100, 1)");
    }

    // Returns the whole table in rowid order, so an import that added its rows to the existing
    // ones would show as two names instead of one.
    static std::vector<std::string> ServerNames() {
        CSQLite3Conn conn;
        conn.Open(TamberTest::PluginDatabasePath(), false, "");
        CSQLite3Recordset rs;
        conn.Execute("SELECT Name FROM UpgradeServer ORDER BY rowid", rs);
        std::vector<std::string> vecNames;
        for (; !rs.IsEOF(); rs.Next()) {
            vecNames.push_back(rs.GetString(0));
        }
        return vecNames;
    }

    // Ends in a slash because file names are appended to it as they are.
    const std::string m_strOldDir = Corvel::FileUtil::GetCurExeDirUtf8() + "old/";
};

TEST_F(DBHooksTest, GetDBNamesLeavesOnlyThePluginDatabase) {
    Tamber::CAbstractDBOperation operation;
    // The list is edited in place: the foreign name goes and the plug-in's own stays.
    std::vector<std::string> vecNames = {"Other", "UpgradeServer"};
    operation.GetDBNames(vecNames);
    EXPECT_EQ(vecNames, std::vector<std::string>{"UpgradeServer"});
}

TEST_F(DBHooksTest, ImportDBTakesOnlyPathsEndingInTheDatabaseNameAndReportsTheImport) {
    struct Case {
        const char* pszFile;  // made in the old folder
        std::string strPath;  // handed to ImportDB
        bool bResult;
        const char* pszNameAfter;  // the plug-in database's server afterwards
        // True only when an import was tried and failed. A path that is turned down also gives
        // false, but without an error text or a log line.
        bool bErrorText;
    };
    const std::string strOld = m_strOldDir;
    // "OldUpgradeServer" is taken because only the end of the path counts. "upgradeserver" differs
    // in case and "UpgradeServer.db" has more text after the name, so both are refused although
    // their files exist.
    const Case cases[] = {
        {"UpgradeServer", strOld + "UpgradeServer", true, "old", false},
        {"OldUpgradeServer", strOld + "OldUpgradeServer", true, "old", false},
        {"upgradeserver", strOld + "upgradeserver", false, "current", false},
        {"UpgradeServer.db", strOld + "UpgradeServer.db", false, "current", false},
        {"UpgradeServer", "", false, "current", false},
        // The path names the database but the import fails: no success for the host.
        {nullptr, strOld + "missing/UpgradeServer", false, "current", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strPath);
        // A row that imports leaves "old" in the plug-in database, so each row needs the "current"
        // server put back.
        Reset();
        if (c.pszFile != nullptr) {
            MakeOldDatabase(c.pszFile, "old");
        }
        Tamber::CAbstractDBOperation operation;
        // Created after Reset and MakeOldDatabase, so that only what ImportDB logs is counted.
        TamberTest::CLogCapture logs;
        EXPECT_EQ(operation.ImportDB(QString::fromStdString(c.strPath)), c.bResult);
        EXPECT_EQ(ServerNames(), std::vector<std::string>{c.pszNameAfter});
        EXPECT_EQ(!operation.GetErrorInfo().isEmpty(), c.bErrorText) << operation.GetErrorInfo().toStdString();
        // Only a failed import is logged, with its reason, so that the host's user can find it.
        if (c.bErrorText) {
            ASSERT_EQ(logs.Lines().size(), 1u);
            EXPECT_TRUE(logs.Contains(Level::kError, "zr", "ImportDB error, path: " + c.strPath + ", msg: " +
                                                               operation.GetErrorInfo().toStdString()));
        } else {
            EXPECT_TRUE(logs.Lines().empty());
        }
    }
}

TEST_F(DBHooksTest, CheckImplChecksThePluginDatabaseAndKeepsTheReason) {
    auto* pCheck = new Tamber::CDBCheckImpl();
    {
        // The block ends this operation before the database file is replaced below.
        Quenvale::CDBCheckOperation operation(pCheck);
        EXPECT_EQ(operation.Exec(), Quenvale::CDBBaseOperation::kSuccess);
    }

    std::filesystem::remove(TamberTest::PluginDatabasePath());
    // 2048 bytes of 'x' make a file that exists but lacks the SQLite header, which SQLite reports
    // as "not a database". The temporary stream closes at the end of the statement, so the bytes
    // are written before the check runs.
    std::ofstream(TamberTest::PluginDatabasePath()) << std::string(2048, 'x');
    pCheck = new Tamber::CDBCheckImpl();
    // The test never deletes the pCheck it hands over, so the operation stays in scope until the
    // reason has been read from it.
    Quenvale::CDBCheckOperation operation(pCheck);
    EXPECT_NE(operation.Exec(), Quenvale::CDBBaseOperation::kSuccess);
    const QString strReason = pCheck->GetErrorInfo();
    EXPECT_TRUE(strReason.contains(QString::fromStdString(TamberTest::PluginDatabasePath()))) << strReason.toStdString();
    EXPECT_TRUE(strReason.contains("not a database")) << strReason.toStdString();
}

TEST_F(DBHooksTest, CheckImplImportsThroughTheImportLibrary) {
    MakeOldDatabase("UpgradeServer", "old");
    Tamber::CDBCheckImpl check;

    // A marker value: it shows that a successful import leaves the caller's string alone.
    QString strError = "untouched";
    EXPECT_TRUE(check.ImportData(strError, m_strOldDir + "UpgradeServer", TamberTest::PluginDatabasePath()));
    EXPECT_EQ(strError, "untouched");
    EXPECT_EQ(ServerNames(), std::vector<std::string>{"old"});

    EXPECT_FALSE(check.ImportData(strError, m_strOldDir + "missing", TamberTest::PluginDatabasePath()));
    EXPECT_TRUE(strError.contains("does not exist")) << strError.toStdString();
    // Still the result of the first import, so the failed one has not emptied or changed the
    // table.
    EXPECT_EQ(ServerNames(), std::vector<std::string>{"old"});
}

}  // namespace
