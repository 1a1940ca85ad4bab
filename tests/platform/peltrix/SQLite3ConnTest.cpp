/*
 * Runs the connection wrapper against real SQLite databases, in memory for statements and in
 * temporary files for opening. The fixture gives each of its tests a new table, and the tests then
 * check what was stored, which error code was thrown, and by a row count that a refused call
 * changed nothing. Execute() and Open() report failure by throwing, which CatchError() turns into
 * a value to inspect, while the transaction calls return false and leave their error on the
 * connection.
 */
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "CatchError.h"
#include "TempDir.h"
#include "peltrix/SQLite3Conn.h"

namespace {

using Peltrix::CSQLite3Conn;
using Peltrix::CSQLite3Recordset;
using Peltrix::CSQlite3Error;

class SQLite3ConnTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, and an in-memory database belongs to
    // its connection, so no rows carry over.
    void SetUp() override {
        m_conn.Open(":memory:", true, "");
        m_conn.Execute("CREATE TABLE Server (Name TEXT, Port INTEGER)");
    }

    int CountRows() {
        CSQLite3Recordset rs;
        m_conn.Execute("SELECT count(*) FROM Server", rs);
        // count(*) without grouping yields exactly one row even for an empty table, so no end
        // check is needed; the recordset already stands on its first row.
        return rs.GetInt(0);
    }

    CSQLite3Conn m_conn;
};

struct BindCase {
    const char* pszLabel;
    std::string strText;
    int64_t iValue;
    // Differs from iValue where the number does not fit 32 bits.
    int32_t iReadBack;
};

TEST_F(SQLite3ConnTest, BoundValuesReachTheTableUnchanged) {
    const BindCase cases[] = {
        {"quote", "O'Brien", 80, 80},
        {"sql in a value", "x'); DROP TABLE Server; --", 1, 1},
        {"utf-8", "Z\xC3\xBCrich \xE4\xB8\xAD", 65535, 65535},
        {"bytes that are no utf-8", "\xFF\xFE\x80 abc", -1, -1},
        {"empty", "", INT32_MAX, INT32_MAX},
        {"embedded zero", std::string("a\0b", 3), 0, 0},
        {"wide integer", "wide", (int64_t{1} << 32) + 5, 5},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.pszLabel);
        ASSERT_TRUE(m_conn.Execute("INSERT INTO Server (Name, Port) VALUES (?, ?)", {c.strText, c.iValue}));
        CSQLite3Recordset rs;
        // Looking the row up by the same bound text also checks that the stored value compares
        // equal, including the part after an embedded zero.
        ASSERT_TRUE(m_conn.Execute("SELECT Name, Port, typeof(Name) FROM Server WHERE Name = ?",
                                   {c.strText}, rs));
        ASSERT_FALSE(rs.IsEOF());
        EXPECT_EQ(rs.GetString(0), c.strText);
        // GetInt() yields the low 32 bits of a wider value: 2^32 + 5 reads back as 5.
        EXPECT_EQ(rs.GetInt(1), c.iReadBack);
        // Even bytes that are not valid UTF-8 are stored as text, not as a blob.
        EXPECT_EQ(rs.GetString(2), "text");
        EXPECT_FALSE(rs.Next());
    }
    // One row per case; the count also shows that the DROP TABLE text was stored as data and not
    // run.
    EXPECT_EQ(CountRows(), 7);
}

TEST_F(SQLite3ConnTest, BoolAndNarrowIntegersBindAsIntegers) {
    const uint16_t usPort = 8080;
    ASSERT_TRUE(m_conn.Execute("INSERT INTO Server VALUES (?, ?)", {"flag", true}));
    ASSERT_TRUE(m_conn.Execute("INSERT INTO Server VALUES (?, ?)", {"port", usPort}));
    CSQLite3Recordset rs;
    // Sorting by name puts the "flag" row before the "port" row, whatever order they are stored
    // in.
    ASSERT_TRUE(m_conn.Execute("SELECT Port, typeof(Port) FROM Server ORDER BY Name", rs));
    EXPECT_EQ(rs.GetInt(0), 1);
    EXPECT_EQ(rs.GetString(1), "integer");
    ASSERT_TRUE(rs.Next());
    EXPECT_EQ(rs.GetInt(0), 8080);
    EXPECT_EQ(rs.GetString(1), "integer");
}

TEST_F(SQLite3ConnTest, ValueCountMustMatchThePlaceholders) {
    struct Case {
        const char* pszSql;
        std::vector<Peltrix::CSQLite3Param> vecParams;
    };
    // Too few values, too many, a value with no placeholder, and none for two placeholders. SQLite
    // would treat an unbound placeholder as NULL, so the wrapper has to compare the counts itself.
    const Case cases[] = {
        {"INSERT INTO Server VALUES (?, ?)", {"one"}},
        {"INSERT INTO Server VALUES (?, ?)", {"one", 2, 3}},
        {"INSERT INTO Server VALUES ('fixed', 1)", {"extra"}},
        {"INSERT INTO Server VALUES (?, ?)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszSql);
        const CSQlite3Error error = CatchError([&] { m_conn.Execute(c.pszSql, c.vecParams); });
        EXPECT_EQ(error.GetErrorCode(), SQLITE_RANGE);
    }
    EXPECT_EQ(CountRows(), 0);
}

TEST_F(SQLite3ConnTest, TextWithMoreThanOneStatementIsRefusedBeforeAnythingRuns) {
    // The first statement is valid in each text and what follows varies: valid SQL, an unknown
    // table, plain garbage, and text hidden behind a zero byte, where SQLite's parser would stop
    // reading.
    const std::string texts[] = {
        "INSERT INTO Server VALUES ('a', 1); INSERT INTO Server VALUES ('b', 2)",
        "INSERT INTO Server VALUES ('a', 1); DROP TABLE Server",
        "INSERT INTO Server VALUES ('a', 1); SELECT * FROM NoSuchTable",
        "INSERT INTO Server VALUES ('a', 1); garbage",
        std::string("INSERT INTO Server VALUES ('a', 1);") + '\0' + "DROP TABLE Server",
    };
    for (const std::string& strText : texts) {
        SCOPED_TRACE(strText);
        const CSQlite3Error error = CatchError([&] { m_conn.Execute(strText); });
        EXPECT_EQ(error.GetErrorCode(), SQLITE_MISUSE);
        EXPECT_STREQ(error.what(), "more than one statement in one text");
        // The overload that fills a recordset must refuse the text too and leave the recordset
        // without rows.
        CSQLite3Recordset rs;
        CatchError([&] { m_conn.Execute(strText, rs); });
        EXPECT_TRUE(rs.IsEOF());
    }
    // Zero rows prove that the leading INSERT did not run before the rest of the text was
    // examined.
    EXPECT_EQ(CountRows(), 0);
}

TEST_F(SQLite3ConnTest, BlanksCommentsAndSemicolonsAfterTheStatementAreAccepted) {
    const char* texts[] = {
        "INSERT INTO Server VALUES (?, 1);",
        "INSERT INTO Server VALUES (?, 1); ",
        "INSERT INTO Server VALUES (?, 1) -- a note",
        "INSERT INTO Server VALUES (?, 1); /* a note */ ;;\n",
    };
    for (const char* pszText : texts) {
        SCOPED_TRACE(pszText);
        EXPECT_TRUE(m_conn.Execute(pszText, {"x"}));
    }
    EXPECT_EQ(CountRows(), 4);
}

TEST_F(SQLite3ConnTest, TextWithoutStatementIsRefused) {
    for (const char* pszText : {"", "   ", ";", "-- only a note"}) {
        SCOPED_TRACE(pszText);
        // SQLite prepares such text without an error and returns no statement, so this code comes
        // from the wrapper's own check.
        EXPECT_EQ(CatchError([&] { m_conn.Execute(pszText); }).GetErrorCode(), SQLITE_MISUSE);
    }
}

TEST_F(SQLite3ConnTest, SQLiteFailuresThrowTheirCodeAndMessage) {
    m_conn.Execute("CREATE TABLE Unique1 (K TEXT UNIQUE)");
    // This row makes the later insert of the same key break the UNIQUE constraint.
    m_conn.Execute("INSERT INTO Unique1 VALUES (?)", {"k"});
    struct Case {
        const char* pszSql;
        int32_t iCode;
        const char* pszMessage;
    };
    const Case cases[] = {
        {"SELEC 1", SQLITE_ERROR, "near \"SELEC\": syntax error"},
        {"SELECT * FROM Missing", SQLITE_ERROR, "no such table: Missing"},
        {"INSERT INTO Unique1 VALUES ('k')", SQLITE_CONSTRAINT, "UNIQUE constraint failed: Unique1.K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszSql);
        const CSQlite3Error error = CatchError([&] { m_conn.Execute(c.pszSql); });
        // For the constraint case this is the primary code, not the extended one for UNIQUE.
        EXPECT_EQ(error.GetErrorCode(), c.iCode);
        EXPECT_EQ(error.GetErrorMessage(), c.pszMessage);
        EXPECT_STREQ(error.what(), c.pszMessage);
    }
    // A failed statement leaves the connection usable.
    EXPECT_TRUE(m_conn.Execute("INSERT INTO Server VALUES ('after', 1)"));
    // The failed statements did not touch this table, so the one row is the insert just made.
    EXPECT_EQ(CountRows(), 1);
}

TEST(SQLite3ConnNotOpen, StatementsThrowAndTransactionsFail) {
    CSQLite3Conn conn;
    CSQLite3Recordset rs;
    EXPECT_EQ(CatchError([&] { conn.Execute("SELECT 1"); }).GetErrorCode(), SQLITE_MISUSE);
    EXPECT_EQ(CatchError([&] { conn.Execute("SELECT ?", {1}, rs); }).GetErrorCode(), SQLITE_MISUSE);
    // Unlike Execute(), the transaction calls do not throw on a closed connection; the caller must
    // check the result and then ask for the last error.
    EXPECT_FALSE(conn.Begin());
    EXPECT_EQ(conn.GetLastErrorCode(), SQLITE_MISUSE);
    EXPECT_FALSE(conn.Commit());
    EXPECT_FALSE(conn.Rollback());
    EXPECT_EQ(conn.GetLastErrorMessage(), "the database is not open");
}

TEST(SQLite3ConnOpen, FailuresThrow) {
    TempDir dir;
    const std::string strMissingDir = dir.Path() + "no/such/dir/db";
    const CSQlite3Error noDir = CatchError([&] { CSQLite3Conn().Open(strMissingDir, true, ""); });
    EXPECT_EQ(noDir.GetErrorCode(), SQLITE_CANTOPEN);
    // The message names the path, which SQLite's own text for this error does not.
    EXPECT_NE(noDir.GetErrorMessage().find(strMissingDir), std::string::npos);

    // With false as the second argument a missing file is an error; the same path opens further
    // down with true, which creates it.
    const CSQlite3Error noFile = CatchError([&] { CSQLite3Conn().Open(dir.Path() + "db", false, ""); });
    EXPECT_EQ(noFile.GetErrorCode(), SQLITE_CANTOPEN);

    // The third argument selects an SQLite VFS by name; an unknown name gives the general error
    // code, not SQLITE_CANTOPEN.
    EXPECT_EQ(CatchError([&] { CSQLite3Conn().Open(dir.Path() + "db", true, "no-such-vfs"); })
                  .GetErrorCode(),
              SQLITE_ERROR);

    CSQLite3Conn conn;
    conn.Open(dir.Path() + "db", true, "");
    // A second Open() on an open connection is refused, and the statement after it shows that the
    // first database stays usable.
    EXPECT_EQ(CatchError([&] { conn.Open(dir.Path() + "db", true, ""); }).GetErrorCode(), SQLITE_MISUSE);
    EXPECT_TRUE(conn.Execute("SELECT 1"));
}

TEST(SQLite3ConnOpen, FileThatIsNoDatabaseFailsAtItsFirstStatement) {
    TempDir dir;
    const std::string strPath = dir.Path() + "notes.txt";
    // The temporary stream is destroyed at the end of this statement, so the text is on file
    // before SQLite opens it.
    std::ofstream(strPath) << "these are plain notes, long enough to fill a database header....\n";
    CSQLite3Conn conn;
    // SQLite does not read the file header until a statement needs it, so opening succeeds and the
    // error appears below.
    conn.Open(strPath, true, "");
    const CSQlite3Error error = CatchError([&] { conn.Execute("SELECT * FROM sqlite_master"); });
    EXPECT_EQ(error.GetErrorCode(), SQLITE_NOTADB);
    EXPECT_EQ(error.GetErrorMessage(), "file is not a database");
}

TEST(SQLite3ConnOpen, RowsOutliveTheConnection) {
    TempDir dir;
    const std::string strPath = dir.Path() + "db";
    {
        // Leaving this block destroys the connection, so the second one can get the row from the
        // file alone.
        CSQLite3Conn conn;
        conn.Open(strPath, true, "");
        conn.Execute("CREATE TABLE T (V TEXT)");
        conn.Execute("INSERT INTO T VALUES (?)", {"O'Brien"});
    }
    CSQLite3Conn conn;
    // Opening with false would throw if the first connection had left no file.
    conn.Open(strPath, false, "");
    CSQLite3Recordset rs;
    conn.Execute("SELECT V FROM T", rs);
    EXPECT_EQ(rs.GetString(0), "O'Brien");
}

}  // namespace
