/*
 * Runs the plug-in's database check on the file UpgradeServer in the executable's directory, then
 * looks at the result, the reason and the file. A test first sets the scene at that path: nothing,
 * an empty file, a database made of given statements, plain bytes or a directory. RunCheck drives
 * a DatabaseCheck through CDBCheckOperation::Exec, and new connections read back columns, rows or
 * schema. A missing or empty file gets the tables, while one that does not fit is refused and
 * stays as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "corvel/FileUtil.h"
#include "peltrix/SQLite3Conn.h"
#include "quenvale/BaseDBCheckImpl.h"
#include "quenvale/DBCheckImplHelper.h"
#include "quenvale/DBCheckOperation.h"

namespace {

using Peltrix::CSQLite3Conn;
using Peltrix::CSQLite3Recordset;

// The plug-in's side of the check, built as a plug-in builds it.
class DatabaseCheck : public Quenvale::CBaseDBCheckImpl, public Quenvale::CDBCheckImplHelper {
public:
    explicit DatabaseCheck(std::string strDBName) : m_strDBName(std::move(strDBName)) {}

    // CheckSingleDBExisted puts the reason of a failure into m_strErrorInfo, from where
    // GetErrorInfo hands it out after the check.
    bool CheckDB() override { return CheckSingleDBExisted(m_strErrorInfo, m_strDBName); }
    QString GetErrorInfo() override { return m_strErrorInfo; }
    bool ImportData(QString&, const std::string&, const std::string&) override { return false; }

private:
    const std::string m_strDBName;
    QString m_strErrorInfo;
};

// Name and declared type of the UpgradeServer columns, in the form that Columns returns, so that
// one comparison covers names, types and order.
const std::vector<std::string> kServerColumns = {
    "GUID VARCHAR(64)", "Name VARCHAR(64)", "LoginAddress VARCHAR(64)", "LoginPort INTEGER",
    "AutoAdded INTEGER"};
// Statements for a database that the check accepts. The refusal cases pick from it by index, 0 for
// UpgradeServer and 1 for Config, and spoil the other table.
const std::vector<std::string> kGoodTables = {
    "CREATE TABLE UpgradeServer (GUID VARCHAR(64), Name VARCHAR(64), LoginAddress VARCHAR(64), "
    "LoginPort INTEGER, AutoAdded INTEGER)",
    "CREATE TABLE Config (LocalUpgradeServerBeRemoved INTEGER)"};

class DBCheckImplHelperTest : public ::testing::Test {
protected:
    // The path is the same for each test, so a file left by an aborted run has to go first. Tests
    // of this fixture must not run at the same time in one directory.
    void SetUp() override { RemoveFile(); }
    void TearDown() override { RemoveFile(); }

    void RemoveFile() {
        std::error_code error;
        // remove_all also copes with the directory that one test creates here, and a path that
        // does not exist is no error.
        std::filesystem::remove_all(m_strPath, error);
    }

    // Runs the check the way the plug-in does at start-up; the reason of a failure goes to
    // strReason.
    int RunCheck(std::string& strReason, const std::string& strDBName = "UpgradeServer") {
        // The operation takes pCheck over and deletes it at its own end. So nothing is deleted
        // here, and the reason has to be read before this function returns.
        auto* pCheck = new DatabaseCheck(strDBName);
        Quenvale::CDBCheckOperation operation(pCheck);
        const int iResult = operation.Exec();
        strReason = pCheck->GetErrorInfo().toStdString();
        return iResult;
    }

    // Works on an existing file too: one test uses it to add a row to a database that the check
    // has made. The connection is local, so it is gone before the check opens the file.
    void MakeDatabase(const std::vector<std::string>& vecStatements) {
        CSQLite3Conn conn;
        conn.Open(m_strPath, true, "");
        for (const std::string& strSql : vecStatements) {
            conn.Execute(strSql);
        }
    }

    // A new file made of the statements; returns its schema, to see that the check left it alone.
    std::string MakeFreshDatabase(const std::vector<std::string>& vecStatements) {
        RemoveFile();
        MakeDatabase(vecStatements);
        return Schema();
    }

    // "name type" of every column, in order.
    std::vector<std::string> Columns(const std::string& strTable) {
        CSQLite3Conn conn;
        conn.Open(m_strPath, false, "");
        CSQLite3Recordset rs;
        conn.Execute("SELECT name, type FROM pragma_table_info(?) ORDER BY cid", {strTable}, rs);
        std::vector<std::string> vecColumns;
        for (; !rs.IsEOF(); rs.Next()) {
            vecColumns.push_back(rs.GetString(0) + " " + rs.GetString(1));
        }
        return vecColumns;
    }

    // Joins the CREATE statements that SQLite keeps for the tables and views into one text.
    // Comparing it before and after a check shows a table that was added, dropped or declared
    // anew; it says nothing about rows.
    std::string Schema() {
        CSQLite3Conn conn;
        conn.Open(m_strPath, false, "");
        CSQLite3Recordset rs;
        conn.Execute("SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master ORDER BY name)", rs);
        return rs.GetString(0);
    }

    // Reads the bytes without SQLite, because the file it is used on is no database.
    std::string ReadFile() {
        std::ifstream file(m_strPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    const std::string m_strDir = Corvel::FileUtil::GetCurExeDirUtf8();
    // The name is simply appended, so m_strDir has to end in a separator. It also has to be
    // declared before this member.
    const std::string m_strPath = m_strDir + "UpgradeServer";
};

TEST_F(DBCheckImplHelperTest, MissingFileGetsBothTablesInColumnOrder) {
    std::string strReason;
    ASSERT_EQ(RunCheck(strReason), 0) << strReason;
    EXPECT_EQ(strReason, "");
    ASSERT_TRUE(std::filesystem::is_regular_file(m_strPath));
    EXPECT_EQ(Columns("UpgradeServer"), kServerColumns);
    EXPECT_EQ(Columns("Config"), std::vector<std::string>{"LocalUpgradeServerBeRemoved INTEGER"});

    // The plug-in's statements name the columns when they write and take them by position
    // when they read.
    CSQLite3Conn conn;
    conn.Open(m_strPath, false, "");
    // The values are bound, so the quote in O'Brien needs no escaping.
    conn.Execute("INSERT INTO UpgradeServer (GUID, Name, LoginAddress, LoginPort, AutoAdded)VALUES (?, ?, ?, ?, ?) ",
                 {"{guid}", "O'Brien", "127.0.0.1", 8080, 1});
    CSQLite3Recordset rs;
    // The indexes below follow kServerColumns, from 0 for GUID to 4 for AutoAdded. A table with
    // the same columns in another order would take the insert above but fail here.
    conn.Execute("SELECT * FROM UpgradeServer", rs);
    EXPECT_EQ(rs.GetString(0), "{guid}");
    EXPECT_EQ(rs.GetString(1), "O'Brien");
    EXPECT_EQ(rs.GetString(2), "127.0.0.1");
    EXPECT_EQ(rs.GetInt(3), 8080);
    EXPECT_EQ(rs.GetInt(4), 1);
}

TEST_F(DBCheckImplHelperTest, CheckedFileKeepsItsRowsAtTheNextCheck) {
    std::string strReason;
    ASSERT_EQ(RunCheck(strReason), 0) << strReason;
    // This row is the data to be kept. Had the next check made the tables anew, the SELECT below
    // would find no row and GetInt(0) would give 0.
    MakeDatabase({"INSERT INTO Config VALUES (1)"});
    ASSERT_EQ(RunCheck(strReason), 0) << strReason;
    CSQLite3Conn conn;
    conn.Open(m_strPath, false, "");
    CSQLite3Recordset rs;
    conn.Execute("SELECT * FROM Config", rs);
    EXPECT_EQ(rs.GetInt(0), 1);
}

TEST_F(DBCheckImplHelperTest, AcceptsFilesThatHoldTheTables) {
    struct Case {
        const char* pszLabel;
        std::vector<std::string> vecStatements;
    };
    std::vector<std::string> withOtherTable = kGoodTables;
    withOtherTable.push_back("CREATE TABLE Other (X BLOB)");
    // SQLite ignores case in names and derives a column's affinity from its type: TEXT,
    // CHARACTER(20) and CLOB are text, while INT, BIGINT and SMALLINT are integer. So the second
    // case holds the same columns as the first, though none of its types is spelled alike.
    const Case cases[] = {
        {"as the check makes them", kGoodTables},
        {"other spelling of the same columns",
         {"CREATE TABLE upgradeserver (guid TEXT, name CHARACTER(20), loginaddress CLOB, loginport INT, "
          "autoadded BIGINT)",
          "CREATE TABLE CONFIG (LOCALUPGRADESERVERBEREMOVED SMALLINT)"}},
        {"with a table of its own", withOtherTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLabel);
        const std::string strSchema = MakeFreshDatabase(c.vecStatements);
        std::string strReason;
        EXPECT_EQ(RunCheck(strReason), 0) << strReason;
        // An accepted table keeps its own spelling and is not rewritten to that of the check.
        EXPECT_EQ(Schema(), strSchema);
    }
}

// A zero-byte file is an empty database, as a creation cut short leaves it behind.
TEST_F(DBCheckImplHelperTest, EmptyFileGetsTheTables) {
    // Opening the stream for output creates the file, and closing it at once leaves it at zero
    // bytes.
    std::ofstream(m_strPath).close();
    std::string strReason;
    ASSERT_EQ(RunCheck(strReason), 0) << strReason;
    EXPECT_EQ(Columns("UpgradeServer"), kServerColumns);
}

TEST_F(DBCheckImplHelperTest, RefusesWrongTablesWithTheReasonAndLeavesThemAlone) {
    // End of the reason when the columns of UpgradeServer differ. It lists the types as the check
    // declares them, while the part before it quotes the types found in the file.
    const std::string strExpected =
        "expected (GUID VARCHAR(64), Name VARCHAR(64), LoginAddress VARCHAR(64), LoginPort INTEGER, "
        "AutoAdded INTEGER)";
    const std::string strConfig = kGoodTables[1];
    struct Case {
        const char* pszLabel;
        std::vector<std::string> vecStatements;
        std::string strReason;
    };
    // TEXT in place of VARCHAR(64) is not the fault in these cases, as both have text affinity. "a
    // port of text" is thus refused for LoginPort alone. GUID without a type has no text affinity,
    // so it is refused too, and the reason shows it as a bare name. When both tables are missing,
    // the reason names UpgradeServer.
    const Case cases[] = {
        {"no Config", {kGoodTables[0]}, "table Config is missing"},
        {"only a table of its own", {"CREATE TABLE Other (X)"}, "table UpgradeServer is missing"},
        {"a view in place of Config",
         {kGoodTables[0], "CREATE VIEW Config AS SELECT 1 AS LocalUpgradeServerBeRemoved"},
         "table Config is missing"},
        {"a column missing",
         {"CREATE TABLE UpgradeServer (GUID TEXT, Name TEXT, LoginAddress TEXT, LoginPort INTEGER)", strConfig},
         "table UpgradeServer has the columns (GUID TEXT, Name TEXT, LoginAddress TEXT, LoginPort INTEGER), " +
             strExpected},
        {"columns swapped",
         {"CREATE TABLE UpgradeServer (Name TEXT, GUID TEXT, LoginAddress TEXT, LoginPort INTEGER, AutoAdded "
          "INTEGER)",
          strConfig},
         "table UpgradeServer has the columns (Name TEXT, GUID TEXT, LoginAddress TEXT, LoginPort INTEGER, "
         "AutoAdded INTEGER), " +
             strExpected},
        {"a column too many",
         {"CREATE TABLE UpgradeServer (GUID TEXT, Name TEXT, LoginAddress TEXT, LoginPort INTEGER, AutoAdded "
          "INTEGER, Extra TEXT)",
          strConfig},
         "table UpgradeServer has the columns (GUID TEXT, Name TEXT, LoginAddress TEXT, LoginPort INTEGER, "
         "AutoAdded INTEGER, Extra TEXT), " +
             strExpected},
        {"a column renamed",
         {"CREATE TABLE UpgradeServer (GUID TEXT, Name TEXT, LoginAddress TEXT, Port INTEGER, AutoAdded INTEGER)",
          strConfig},
         "table UpgradeServer has the columns (GUID TEXT, Name TEXT, LoginAddress TEXT, Port INTEGER, "
         "AutoAdded INTEGER), " +
             strExpected},
        {"a port of text",
         {"CREATE TABLE UpgradeServer (GUID TEXT, Name TEXT, LoginAddress TEXT, LoginPort TEXT, AutoAdded INTEGER)",
          strConfig},
         "table UpgradeServer has the columns (GUID TEXT, Name TEXT, LoginAddress TEXT, LoginPort TEXT, "
         "AutoAdded INTEGER), " +
             strExpected},
        {"a name of integers",
         {"CREATE TABLE UpgradeServer (GUID TEXT, Name INTEGER, LoginAddress TEXT, LoginPort INTEGER, AutoAdded "
          "INTEGER)",
          strConfig},
         "table UpgradeServer has the columns (GUID TEXT, Name INTEGER, LoginAddress TEXT, LoginPort INTEGER, "
         "AutoAdded INTEGER), " +
             strExpected},
        {"a column without type",
         {"CREATE TABLE UpgradeServer (GUID, Name TEXT, LoginAddress TEXT, LoginPort INTEGER, AutoAdded INTEGER)",
          strConfig},
         "table UpgradeServer has the columns (GUID, Name TEXT, LoginAddress TEXT, LoginPort INTEGER, "
         "AutoAdded INTEGER), " +
             strExpected},
        {"Config with another column",
         {kGoodTables[0], "CREATE TABLE Config (Removed INTEGER)"},
         "table Config has the columns (Removed INTEGER), expected (LocalUpgradeServerBeRemoved INTEGER)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLabel);
        const std::string strSchema = MakeFreshDatabase(c.vecStatements);
        std::string strReason;
        EXPECT_NE(RunCheck(strReason), 0);
        EXPECT_EQ(strReason, "database UpgradeServer (" + m_strPath + "): " + c.strReason);
        // In the case "no Config" the schema would differ here if the check added the missing
        // table to a database it did not make.
        EXPECT_EQ(Schema(), strSchema);
    }
}

TEST_F(DBCheckImplHelperTest, RefusesAFileThatIsNoDatabaseAndLeavesItAlone) {
    // A database file starts with a fixed header, which these bytes lack. SQLite then reports
    // error 26, SQLITE_NOTADB, and the check must not replace the content.
    const std::string strContent(4096, 'x');
    std::ofstream(m_strPath, std::ios::binary) << strContent;
    std::string strReason;
    EXPECT_NE(RunCheck(strReason), 0);
    EXPECT_EQ(strReason, "database UpgradeServer (" + m_strPath + "): file is not a database (SQLite error 26)");
    EXPECT_EQ(ReadFile(), strContent);
}

TEST_F(DBCheckImplHelperTest, RefusesAPathThatCannotBeOpened) {
    // SQLite cannot open a directory as a database and reports error 14, SQLITE_CANTOPEN.
    std::filesystem::create_directory(m_strPath);
    std::string strReason;
    EXPECT_NE(RunCheck(strReason), 0);
    // rfind from position 0 can match only at the start, so this is a test for the prefix. The
    // message between the prefix and the error code is left open.
    EXPECT_EQ(strReason.rfind("database UpgradeServer (" + m_strPath + "): ", 0), 0u) << strReason;
    EXPECT_NE(strReason.find("(SQLite error 14)"), std::string::npos) << strReason;
}

TEST_F(DBCheckImplHelperTest, RefusesADatabaseItDoesNotKnow) {
    std::string strReason;
    EXPECT_NE(RunCheck(strReason, "Other"), 0);
    EXPECT_EQ(strReason, "unknown database Other");
    // The name is refused before a file is made, be it under the unknown name or the known one.
    EXPECT_FALSE(std::filesystem::exists(m_strDir + "Other"));
    EXPECT_FALSE(std::filesystem::exists(m_strPath));
}

}  // namespace
