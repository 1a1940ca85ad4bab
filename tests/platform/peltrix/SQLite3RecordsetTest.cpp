/*
 * Checks how a recordset reads the result of a query: row order, the end of the set, reuse,
 * conversion and missing columns. Each test gets a new fixture, whose connection opens a private
 * in-memory database with three rows, and runs its queries into a local recordset that stands on
 * the first row, if there is one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "CatchError.h"
#include "peltrix/SQLite3Conn.h"

namespace {

using Peltrix::CSQLite3Conn;
using Peltrix::CSQLite3Recordset;

class SQLite3RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_conn.Open(":memory:", true, "");
        m_conn.Execute("CREATE TABLE T (Name TEXT, Port INTEGER)");
        for (int i = 1; i <= 3; ++i) {
            // Gives server1 to server3 the ports 8001 to 8003, so either column tells which row is
            // being read.
            m_conn.Execute("INSERT INTO T VALUES (?, ?)", {"server" + std::to_string(i), 8000 + i});
        }
    }

    CSQLite3Conn m_conn;
};

TEST_F(SQLite3RecordsetTest, ReadsRowsInOrderThenStaysAtTheEnd) {
    CSQLite3Recordset rs;
    ASSERT_TRUE(m_conn.Execute("SELECT * FROM T ORDER BY Port", rs));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_FALSE(rs.IsEOF());
        EXPECT_EQ(rs.GetString(0), "server" + std::to_string(i));
        EXPECT_EQ(rs.GetInt(1), 8000 + i);
        // Next() tells whether a row is there after the move: true after rows 1 and 2, false after
        // row 3.
        EXPECT_EQ(rs.Next(), i < 3);
    }
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_FALSE(rs.Next());
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(rs.GetString(0), "");
    EXPECT_EQ(rs.GetInt(1), 0);
}

TEST_F(SQLite3RecordsetTest, NewOrEmptySetIsAtItsEnd) {
    CSQLite3Recordset rs;
    EXPECT_TRUE(rs.IsEOF());
    ASSERT_TRUE(m_conn.Execute("SELECT * FROM T WHERE Port = ?", {1}, rs));
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(rs.GetString(0), "");
}

TEST_F(SQLite3RecordsetTest, EachQueryStartsTheSetOver) {
    CSQLite3Recordset rs;
    ASSERT_TRUE(m_conn.Execute("SELECT * FROM T ORDER BY Port", rs));
    // Leaves the first row, so a position kept from this query would show up in the next one.
    rs.Next();
    ASSERT_TRUE(m_conn.Execute("SELECT * FROM T ORDER BY Port DESC", rs));
    EXPECT_EQ(rs.GetString(0), "server3");

    // A query that fails on its third row hands out neither its first rows nor the earlier ones.
    const Peltrix::CSQlite3Error error = CatchError([&] {
        // The subtraction gives the smallest 64-bit integer, which has no positive counterpart, so
        // abs() fails there.
        m_conn.Execute("SELECT Name, abs(CASE WHEN Port = 8003 THEN -9223372036854775807 - 1 ELSE 1 END) "
                       "FROM T",
                       rs);
    });
    EXPECT_EQ(error.GetErrorMessage(), "integer overflow");
    EXPECT_TRUE(rs.IsEOF());
}

TEST_F(SQLite3RecordsetTest, ColumnsConvertAsSQLiteConvertsThem) {
    struct Case {
        const char* pszExpression;
        std::string strText;
        int32_t iValue;
        int64_t iValue64;
    };
    // Text counts as its leading number, so '17abc' gives 17; the blob's bytes spell AB, which has
    // none and gives 0.
    const Case cases[] = {
        {"NULL", "", 0, 0},
        {"42", "42", 42, 42},
        {"-7", "-7", -7, -7},
        {"'17abc'", "17abc", 17, 17},
        {"70000", "70000", 70000, 70000},
        {"4294967301", "4294967301", 5, 4294967301},  // low 32 bits, and the whole value
        {"-4294967297", "-4294967297", -1, -4294967297},
        {"2.5", "2.5", 2, 2},
        {"x'4142'", "AB", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszExpression);
        CSQLite3Recordset rs;
        ASSERT_TRUE(m_conn.Execute(std::string("SELECT ") + c.pszExpression, rs));
        EXPECT_EQ(rs.GetString(0), c.strText);
        EXPECT_EQ(rs.GetInt(0), c.iValue);
        EXPECT_EQ(rs.GetInt64(0), c.iValue64);
    }
}

TEST_F(SQLite3RecordsetTest, ColumnsThatDoNotExistReadAsEmpty) {
    CSQLite3Recordset rs;
    ASSERT_TRUE(m_conn.Execute("SELECT Name, Port FROM T", rs));
    // The valid columns are 0 and 1, and the set is on a row, so only the index can make these
    // empty.
    for (int iColumn : {-1, 2, 1000}) {
        SCOPED_TRACE(iColumn);
        EXPECT_EQ(rs.GetString(iColumn), "");
        EXPECT_EQ(rs.GetInt(iColumn), 0);
        EXPECT_EQ(rs.GetInt64(iColumn), 0);
    }
}

}  // namespace
