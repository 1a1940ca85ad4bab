/*
 * Exercises the import of one SQLite database file into another, using real files in a scratch
 * folder below the executable's folder. A test builds its files from SQL statements with Make,
 * runs CDBUpdate::ImportData on a source and a target path, then reads an existing target back
 * with Rows and compares plain strings. SetUp recreates only the scratch folder itself, so a test
 * has to create the old subfolder before it makes a source there. Refused imports must give an
 * error text and leave the target's rows unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "brennick/DBUpdate.h"
#include "corvel/FileUtil.h"
#include "peltrix/SQLite3Conn.h"

namespace {

using Peltrix::CSQLite3Conn;
using Peltrix::CSQLite3Recordset;

// One row per table, with values that differ from the imported ones. The last test uses this list
// as a valid source, so that only the missing target can cause its refusal.
const std::vector<std::string> kTargetTables = {
    "CREATE TABLE UpgradeServer (GUID VARCHAR(64), Name VARCHAR(64), LoginAddress VARCHAR(64), "
    "LoginPort INTEGER, AutoAdded INTEGER)",
    "CREATE TABLE Config (LocalUpgradeServerBeRemoved INTEGER)",
    "INSERT INTO UpgradeServer VALUES ('{current}', 'current', '10.1.1.1', 80, 0)",
    "INSERT INTO Config VALUES (0)"};

class DBUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An aborted earlier run skips TearDown, so leftovers are cleared here too.
        Remove();
        std::filesystem::create_directories(m_strDir);
    }
    void TearDown() override { Remove(); }

    void Remove() {
        // With an error_code, remove_all reports failure there instead of throwing, and a folder
        // that does not exist is no error.
        std::error_code error;
        std::filesystem::remove_all(m_strDir, error);
    }

    // Runs the statements in order on the file at strPath. A second call on the same path adds to
    // what is there, which the first test uses to give the target one more table.
    static void Make(const std::string& strPath, const std::vector<std::string>& vecStatements) {
        CSQLite3Conn conn;
        conn.Open(strPath, true, "");
        for (const std::string& strSql : vecStatements) {
            conn.Execute(strSql);
        }
    }

    // Every row of the table, its values joined by "|", with SQLite's type of each value.
    static std::vector<std::string> Rows(const std::string& strPath, const std::string& strTable) {
        CSQLite3Conn conn;
        conn.Open(strPath, false, "");
        CSQLite3Recordset rsColumns;
        // Builds the select list from the table's own columns. For columns A and B it yields
        // ifnull(A, '') || '|' || typeof(A) || '|' || ifnull(B, '') || '|' || typeof(B). The
        // ifnull is needed because joining NULL with || makes the whole row NULL.
        conn.Execute("SELECT group_concat('ifnull(' || name || ', '''') || ''|'' || typeof(' || name || ')', "
                     "' || ''|'' || ') "
                     "FROM pragma_table_info(?)",
                     {strTable}, rsColumns);
        CSQLite3Recordset rs;
        // A table name cannot be a bound parameter here, so it is joined into the text; pass only
        // literal names. Ordering by rowid makes the result comparable with a fixed list.
        conn.Execute("SELECT " + rsColumns.GetString(0) + " FROM " + strTable + " ORDER BY rowid", rs);
        std::vector<std::string> vecRows;
        for (; !rs.IsEOF(); rs.Next()) {
            vecRows.push_back(rs.GetString(0));
        }
        return vecRows;
    }

    // Members are initialised in declaration order, so this one must stay ahead of the two paths
    // built from it.
    const std::string m_strDir = Corvel::FileUtil::GetCurExeDirUtf8() + "brennick/";
    const std::string m_strSource = m_strDir + "old/UpgradeServer";
    const std::string m_strTarget = m_strDir + "UpgradeServer";
};

// The source's rows take the place of the target's, matched by table and column name without
// regard to letter case. Comment has no counterpart and is dropped, AutoAdded gets no value, and
// Local, which the source lacks, keeps its row.
TEST_F(DBUpdateTest, SourceRowsReplaceTheTargetsInTheSharedTablesAndColumns) {
    Make(m_strTarget, kTargetTables);
    Make(m_strTarget, {"CREATE TABLE Local (X INTEGER)", "INSERT INTO Local VALUES (7)"});
    std::filesystem::create_directories(m_strDir + "old");
    // An older layout: a column the target lacks, one of the target's missing, other letter
    // case, a table of its own.
    Make(m_strSource, {"CREATE TABLE upgradeserver (guid TEXT, Name TEXT, LoginAddress TEXT, LoginPort INTEGER, "
                       "Comment TEXT)",
                       "INSERT INTO upgradeserver VALUES ('{a}', 'O''Brien', '127.0.0.1', 15100, 'x')",
                       "INSERT INTO upgradeserver VALUES ('{b}', 'second', '::1', 8080, 'y')",
                       "CREATE TABLE Config (LocalUpgradeServerBeRemoved INTEGER)",
                       "INSERT INTO Config VALUES (1)", "CREATE TABLE Extra (Y)"});

    Brennick::CDBUpdate update;
    ASSERT_TRUE(update.ImportData(m_strSource, m_strTarget)) << update.GetLastErrorMsg();
    EXPECT_EQ(update.GetLastErrorMsg(), "");

    // AutoAdded ends as NULL, shown as an empty value and the type null, hence
    // "15100|integer||null". The '{current}' row must be gone.
    EXPECT_EQ(Rows(m_strTarget, "UpgradeServer"),
              (std::vector<std::string>{"{a}|text|O'Brien|text|127.0.0.1|text|15100|integer||null",
                                        "{b}|text|second|text|::1|text|8080|integer||null"}));
    EXPECT_EQ(Rows(m_strTarget, "Config"), std::vector<std::string>{"1|integer"});
    EXPECT_EQ(Rows(m_strTarget, "Local"), std::vector<std::string>{"7|integer"});
}

TEST_F(DBUpdateTest, RefusedImportsLeaveBothFilesAsTheyWere) {
    // One refusal: how to set up the source, and a part of the error text that identifies the
    // reason.
    struct Case {
        const char* pszLabel;
        std::vector<std::string> vecSource;  // empty: no source file
        const char* pszSourceContent;        // a file that is no database
        bool bSameFile;
        std::string strReason;
    };
    const Case cases[] = {
        {"no source file", {}, nullptr, false, "does not exist"},
        {"source is no database", {}, "not a database at all, just text", false, "file is not a database"},
        {"no table in common", {"CREATE TABLE Other (X)", "INSERT INTO Other VALUES (1)"}, nullptr, false,
         "holds none of the tables of"},
        {"same file", {}, nullptr, true, "are the same file"},
        // Config is copied first (tables go in name order); the failure in UpgradeServer must undo it.
        {"a row the target refuses",
         {"CREATE TABLE Config (LocalUpgradeServerBeRemoved INTEGER)", "INSERT INTO Config VALUES (1)",
          "CREATE TABLE UpgradeServer (GUID TEXT, Name TEXT)", "INSERT INTO UpgradeServer VALUES (NULL, 'x')"},
         nullptr, false, "NOT NULL constraint failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLabel);
        // The cases share one fixture object, so each has to start from an empty folder by itself.
        Remove();
        std::filesystem::create_directories(m_strDir + "old");
        // NOT NULL on GUID is what makes the last case fail, after its Config row with 1 has been
        // copied; the check for 0 below then proves the rollback.
        Make(m_strTarget, {"CREATE TABLE UpgradeServer (GUID VARCHAR(64) NOT NULL, Name VARCHAR(64))",
                           "CREATE TABLE Config (LocalUpgradeServerBeRemoved INTEGER)",
                           "INSERT INTO UpgradeServer VALUES ('{current}', 'current')",
                           "INSERT INTO Config VALUES (0)"});
        if (!c.vecSource.empty()) {
            Make(m_strSource, c.vecSource);
        }
        if (c.pszSourceContent) {
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before the import reads it.
            std::ofstream(m_strSource) << c.pszSourceContent;
        }
        // The path goes through old/.. to reach the target, so comparing the two path strings
        // would not reveal that they are one file.
        const std::string strSource = c.bSameFile ? m_strDir + "old/../UpgradeServer" : m_strSource;

        Brennick::CDBUpdate update;
        EXPECT_FALSE(update.ImportData(strSource, m_strTarget));
        EXPECT_NE(update.GetLastErrorMsg().find(c.strReason), std::string::npos) << update.GetLastErrorMsg();
        EXPECT_EQ(Rows(m_strTarget, "UpgradeServer"), std::vector<std::string>{"{current}|text|current|text"});
        EXPECT_EQ(Rows(m_strTarget, "Config"), std::vector<std::string>{"0|integer"});
        // A source that was missing must still be missing, since opening a SQLite database can
        // create the file.
        EXPECT_EQ(std::filesystem::exists(m_strSource), !c.vecSource.empty() || c.pszSourceContent);
    }
}

TEST_F(DBUpdateTest, RefusesATargetThatIsMissing) {
    std::filesystem::create_directories(m_strDir + "old");
    Make(m_strSource, kTargetTables);
    Brennick::CDBUpdate update;
    EXPECT_FALSE(update.ImportData(m_strSource, m_strTarget));
    EXPECT_NE(update.GetLastErrorMsg(), "");
    // The refusal must not leave a new, empty database behind.
    EXPECT_FALSE(std::filesystem::exists(m_strTarget));
}

}  // namespace
