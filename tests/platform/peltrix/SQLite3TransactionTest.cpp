/*
 * Checks Begin, Commit and Rollback of CSQLite3Conn on a database file in a temporary folder. A
 * second connection counts the rows, so the tests see what is committed and not what the writing
 * connection still has pending. The three calls report failure by their result and leave code and
 * message on the connection.
 */
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "peltrix/SQLite3Conn.h"

namespace {

using Peltrix::CSQLite3Conn;
using Peltrix::CSQLite3Recordset;

class SQLite3TransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_conn.Open(m_strPath, true, "");
        m_conn.Execute("CREATE TABLE Server (Name TEXT)");
    }

    // What a fresh connection finds in the file.
    int CountStoredRows() {
        CSQLite3Conn reader;
        reader.Open(m_strPath, false, "");
        CSQLite3Recordset rs;
        reader.Execute("SELECT count(*) FROM Server", rs);
        return rs.GetInt(0);
    }

    // The order of these members matters: m_strPath is built from m_dir, and as members are
    // destroyed in reverse, the connection goes before m_dir removes the folder.
    TempDir m_dir;
    const std::string m_strPath = m_dir.Path() + "db";
    CSQLite3Conn m_conn;
};

TEST_F(SQLite3TransactionTest, CommitStoresAndRollbackDiscards) {
    ASSERT_TRUE(m_conn.Begin());
    m_conn.Execute("INSERT INTO Server VALUES (?)", {"kept"});
    // The insert is still pending, so the reader finds the last committed state, an empty table.
    EXPECT_EQ(CountStoredRows(), 0);
    ASSERT_TRUE(m_conn.Commit());
    EXPECT_EQ(m_conn.GetLastErrorCode(), 0);
    EXPECT_EQ(CountStoredRows(), 1);

    ASSERT_TRUE(m_conn.Begin());
    m_conn.Execute("INSERT INTO Server VALUES (?)", {"dropped"});
    ASSERT_TRUE(m_conn.Rollback());
    EXPECT_EQ(CountStoredRows(), 1);
}

TEST_F(SQLite3TransactionTest, MisuseIsReportedByResult) {
    EXPECT_FALSE(m_conn.Commit());
    EXPECT_EQ(m_conn.GetLastErrorCode(), SQLITE_ERROR);
    EXPECT_EQ(m_conn.GetLastErrorMessage(), "cannot commit - no transaction is active");

    // Nothing to roll back is no failure, and clears the last one.
    EXPECT_TRUE(m_conn.Rollback());
    EXPECT_EQ(m_conn.GetLastErrorCode(), 0);
    EXPECT_EQ(m_conn.GetLastErrorMessage(), "");

    ASSERT_TRUE(m_conn.Begin());
    // SQLite does not nest BEGIN. The refused call leaves the first transaction open, and the
    // Commit below ends it.
    EXPECT_FALSE(m_conn.Begin());
    EXPECT_EQ(m_conn.GetLastErrorMessage(), "cannot start a transaction within a transaction");
    EXPECT_TRUE(m_conn.Commit());
}

// A deferred foreign key makes COMMIT fail and leaves the transaction open: only a rollback
// gets the connection out of it, or every later write would stay uncommitted.
TEST_F(SQLite3TransactionTest, FailedCommitIsEndedByRollback) {
    m_conn.Execute("PRAGMA foreign_keys = ON");
    m_conn.Execute("CREATE TABLE Parent (Id INTEGER PRIMARY KEY)");
    m_conn.Execute("CREATE TABLE Child (ParentId INTEGER REFERENCES Parent (Id) DEFERRABLE INITIALLY DEFERRED)");

    ASSERT_TRUE(m_conn.Begin());
    m_conn.Execute("INSERT INTO Server VALUES (?)", {"in the failed transaction"});
    // There is no Parent row 42, but the deferred key lets the insert pass and is checked only at
    // Commit.
    m_conn.Execute("INSERT INTO Child VALUES (?)", {42});
    EXPECT_FALSE(m_conn.Commit());
    EXPECT_EQ(m_conn.GetLastErrorCode(), SQLITE_CONSTRAINT);
    EXPECT_EQ(m_conn.GetLastErrorMessage(), "FOREIGN KEY constraint failed");
    EXPECT_FALSE(m_conn.Begin()) << "the failed commit left its transaction open";

    ASSERT_TRUE(m_conn.Rollback());
    // The Server row broke no rule itself, but it shares the fate of its transaction.
    EXPECT_EQ(CountStoredRows(), 0);
    m_conn.Execute("INSERT INTO Server VALUES (?)", {"after the rollback"});
    EXPECT_EQ(CountStoredRows(), 1);
}

}  // namespace
