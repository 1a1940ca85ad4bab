/*
 * Checks how upgrade servers and the flag for the removed local server are kept in the plug-in's
 * SQLite file. Writes and queries go through the static calls of the plug-in's connection, while a
 * second, raw connection prepares rows and looks at what is stored. The tests share one database
 * file, so the fixture checks and empties it before each of its tests. Log captures show which
 * failures are reported and that ordinary work logs nothing. The last two tests stand apart from
 * the fixture: one opens a connection on a folder that does not exist, the other cuts texts to the
 * size of a record's fields.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestDatabase.h"
#include "corvel/CodePage.h"
#include "corvel/FileUtil.h"
#include "logical/DatabaseSession/DBTransactionGuard.h"
#include "logical/DatabaseSession/UpgradeServerDBConn.h"
#include "logical/DatabaseSession/UpgradeServerDBInfo.h"
#include "peltrix/SQLite3Conn.h"
#include "support/LogCapture.h"

namespace {

using Tamber::CUpgradeServerDBConn;
using Tamber::UpgradeServerDBInfo;
using Level = Corvel::details::CLog::Level;

// A row as the file holds it. Port and AutoAdded are plain ints, so a value that the plug-in's
// record would narrow or turn into a bool stays visible.
struct RawRow {
    std::string strGUID;
    std::string strName;
    std::string strAddress;
    int iPort;
    int iAutoAdded;
};

// Reads and writes the file through a connection of its own, so that what the plug-in's
// connection wrote is seen as stored, not as the plug-in reads it back.
class CRawDatabase {
public:
    CRawDatabase() { m_conn.Open(TamberTest::PluginDatabasePath(), false, ""); }

    std::vector<RawRow> Servers() {
        Peltrix::CSQLite3Recordset rs;
        // The tables are emptied before each test, so rowid order is the order of insertion and
        // element i is the i-th row inserted.
        m_conn.Execute("SELECT GUID, Name, LoginAddress, LoginPort, AutoAdded FROM UpgradeServer ORDER BY rowid", rs);
        std::vector<RawRow> vecRows;
        for (; !rs.IsEOF(); rs.Next()) {
            vecRows.push_back({rs.GetString(0), rs.GetString(1), rs.GetString(2), rs.GetInt(3), rs.GetInt(4)});
        }
        return vecRows;
    }

    std::vector<int> ConfigRows() {
        Peltrix::CSQLite3Recordset rs;
        m_conn.Execute("SELECT LocalUpgradeServerBeRemoved FROM Config ORDER BY rowid", rs);
        std::vector<int> vecRows;
        for (; !rs.IsEOF(); rs.Next()) {
            vecRows.push_back(rs.GetInt(0));
        }
        return vecRows;
    }

    // Takes the port as long long so that a test can store what a uint16_t cannot hold, such as
    // -1, 70000 or 4294967376. The address is the same for all these rows.
    void InsertServer(const std::string& strGUID, const std::string& strName, long long llPort, int iAutoAdded) {
        m_conn.Execute("INSERT INTO UpgradeServer VALUES (?, ?, '10.0.0.1', ?, ?)",
                       {strGUID, strName, static_cast<int64_t>(llPort), iAutoAdded});
    }

    // For statements the helpers above do not cover, and for holding a transaction open.
    Peltrix::CSQLite3Conn& Conn() { return m_conn; }

private:
    Peltrix::CSQLite3Conn m_conn;
};

// The texts pass through SetText, which cuts them to what a field holds, so a longer one would
// already be shortened before it reaches the database.
UpgradeServerDBInfo MakeInfo(const std::string& strGUID, const std::string& strName, const std::string& strAddress,
                             uint16_t usPort, bool bAutoAdded) {
    UpgradeServerDBInfo stInfo;
    UpgradeServerDBInfo::SetText(stInfo.GUID, strGUID);
    UpgradeServerDBInfo::SetText(stInfo.Name, strName);
    UpgradeServerDBInfo::SetText(stInfo.LoginAddress, strAddress);
    stInfo.LoginPort = usPort;
    stInfo.AutoAdded = bAutoAdded;
    return stInfo;
}

class UpgradeServerDBConnTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strReason;
        // A fatal failure in SetUp keeps the test body from running, so nothing is cleared or
        // written when the database fails its check.
        ASSERT_TRUE(TamberTest::CheckPluginDatabase(&strReason)) << strReason;
        TamberTest::ClearPluginDatabase();
    }
};

TEST_F(UpgradeServerDBConnTest, InsertStoresEveryValueAsGivenAndReadsItBack) {
    // Pasted into the text of a statement, this would close the string literal and empty the
    // table. It must come back as an ordinary name, with all rows still there.
    const std::string strInjection = "x'); DELETE FROM UpgradeServer; --";
    struct Case {
        std::string strName;
        std::string strAddress;
        uint16_t usPort;
        bool bAutoAdded;
    };
    // The ports include both ends of the range, 0 and 65535, and the last case stores empty texts,
    // which must stay empty.
    const std::vector<Case> vecCases = {
        {"plain", "192.168.1.20", 8080, false},
        {"O'Brien", "host'name", 1, true},
        {strInjection, "::1", 65535, false},
        {"", "", 0, false},
    };
    std::vector<std::string> vecGuids;
    for (size_t i = 0; i < vecCases.size(); ++i) {
        vecGuids.push_back("GUID-" + std::to_string(i));
        CUpgradeServerDBConn::InsertUpgradeServer(MakeInfo(vecGuids[i], vecCases[i].strName, vecCases[i].strAddress,
                                                           vecCases[i].usPort, vecCases[i].bAutoAdded));
    }

    const std::vector<RawRow> vecRaw = CRawDatabase().Servers();
    std::vector<UpgradeServerDBInfo> vecRead;
    size_t nRows = 0;
    ASSERT_TRUE(CUpgradeServerDBConn::QueryAllUpgradeServers(vecRead, nRows));
    ASSERT_EQ(vecRaw.size(), vecCases.size());
    ASSERT_EQ(vecRead.size(), vecCases.size());
    for (size_t i = 0; i < vecCases.size(); ++i) {
        SCOPED_TRACE(vecCases[i].strName);
        // The raw row is compared first: a mistake made alike in writing and in reading would
        // cancel out in the values read back.
        EXPECT_EQ(vecRaw[i].strGUID, vecGuids[i]);
        EXPECT_EQ(vecRaw[i].strName, vecCases[i].strName);
        EXPECT_EQ(vecRaw[i].strAddress, vecCases[i].strAddress);
        EXPECT_EQ(vecRaw[i].iPort, vecCases[i].usPort);
        EXPECT_EQ(vecRaw[i].iAutoAdded, vecCases[i].bAutoAdded ? 1 : 0);
        EXPECT_EQ(std::string(vecRead[i].GUID), vecGuids[i]);
        EXPECT_EQ(std::string(vecRead[i].Name), vecCases[i].strName);
        EXPECT_EQ(std::string(vecRead[i].LoginAddress), vecCases[i].strAddress);
        EXPECT_EQ(vecRead[i].LoginPort, vecCases[i].usPort);
        EXPECT_EQ(vecRead[i].AutoAdded, vecCases[i].bAutoAdded);
    }
}

TEST_F(UpgradeServerDBConnTest, QueryTakesStoredValuesAsTheRecordHoldsThem) {
    CRawDatabase raw;
    raw.InsertServer("G1", "auto", 65535, 1);
    // AutoAdded is true for a stored 1 only: this 2 is read as false, although it is not zero.
    raw.InsertServer("G2", "two", 1, 2);
    // The file accepts all 70 characters. The cut to 64 happens when the row is read into the
    // record.
    raw.InsertServer("G3", std::string(70, 'n'), 81, 0);

    std::vector<UpgradeServerDBInfo> vecRead(3);  // emptied first
    size_t nRows = 0;
    ASSERT_TRUE(CUpgradeServerDBConn::QueryAllUpgradeServers(vecRead, nRows));
    EXPECT_EQ(nRows, 3u);
    ASSERT_EQ(vecRead.size(), 3u);
    EXPECT_EQ(vecRead[0].LoginPort, 65535);
    EXPECT_TRUE(vecRead[0].AutoAdded);
    EXPECT_EQ(vecRead[1].LoginPort, 1);
    EXPECT_FALSE(vecRead[1].AutoAdded);
    EXPECT_EQ(std::string(vecRead[2].Name), std::string(64, 'n'));
}

// Rows the plug-in never writes (edited by hand, or damaged) are no servers: each is left out
// with an Error naming it and why, and stays in the file.
TEST_F(UpgradeServerDBConnTest, RowsThatCannotBeServersAreLeftOutAndLogged) {
    CRawDatabase raw;
    raw.InsertServer("GOOD-1", "one", 80, 0);
    raw.InsertServer("PORT-70000", "wide", 70000, 0);
    raw.InsertServer("PORT-MINUS-1", "negative", -1, 0);
    raw.InsertServer("PORT-65536", "just over", 65536, 0);
    // 4294967376 is 2^32 + 80. Narrowed to 32 bits it would be 80, a valid port, so the range has
    // to be checked on the full 64-bit value.
    raw.InsertServer("PORT-2^32+80", "wraps to 80", 4294967376LL, 0);
    // A GUID that is NULL and one that is empty, as in the next row, count alike as having none.
    raw.Conn().Execute("INSERT INTO UpgradeServer VALUES (NULL, NULL, NULL, NULL, NULL)");
    raw.InsertServer("", "no GUID", 81, 0);
    raw.InsertServer("GOOD-2", "two", 65535, 1);
    // The local server's port while the host gives none: the plug-in stores it itself.
    raw.InsertServer("GOOD-3", "local", 0, 1);
    Peltrix::CSQLite3Recordset rs;
    // Without a GUID a row can only be named by its rowid. The rowids are read back here so that
    // the expected messages do not assume them.
    raw.Conn().Execute("SELECT rowid FROM UpgradeServer WHERE GUID IS NULL OR GUID = '' ORDER BY rowid", rs);
    std::vector<long long> vecNoGuidRowIds;
    for (; !rs.IsEOF(); rs.Next()) {
        vecNoGuidRowIds.push_back(rs.GetInt64(0));
    }
    ASSERT_EQ(vecNoGuidRowIds.size(), 2u);

    // Starts after the rows are in place, so that it holds only what the query logs.
    TamberTest::CLogCapture logs;
    std::vector<UpgradeServerDBInfo> vecRead;
    size_t nRows = 0;
    ASSERT_TRUE(CUpgradeServerDBConn::QueryAllUpgradeServers(vecRead, nRows));
    // The count is of rows found, not of servers loaded: 9 rows, of which 6 are left out and 3
    // reach the vector.
    EXPECT_EQ(nRows, 9u);
    ASSERT_EQ(vecRead.size(), 3u);
    EXPECT_EQ(std::string(vecRead[0].GUID), "GOOD-1");
    EXPECT_EQ(vecRead[0].LoginPort, 80);
    EXPECT_EQ(std::string(vecRead[1].GUID), "GOOD-2");
    EXPECT_EQ(vecRead[1].LoginPort, 65535);
    EXPECT_EQ(std::string(vecRead[2].GUID), "GOOD-3");
    EXPECT_EQ(vecRead[2].LoginPort, 0);

    const std::vector<std::string> vecExpected = {
        "UpgradeServer row [ PORT-70000 ] is not loaded: its port 70000 is outside 0 to 65535.",
        "UpgradeServer row [ PORT-MINUS-1 ] is not loaded: its port -1 is outside 0 to 65535.",
        "UpgradeServer row [ PORT-65536 ] is not loaded: its port 65536 is outside 0 to 65535.",
        "UpgradeServer row [ PORT-2^32+80 ] is not loaded: its port 4294967376 is outside 0 to 65535.",
        "UpgradeServer row with rowid " + std::to_string(vecNoGuidRowIds[0]) + " is not loaded: it has no GUID.",
        "UpgradeServer row with rowid " + std::to_string(vecNoGuidRowIds[1]) + " is not loaded: it has no GUID.",
    };
    std::vector<std::string> vecLogged;
    for (const TamberTest::CLogCapture::Line& line : logs.Lines()) {
        if (line.eLevel == Level::kError && line.strModule == "zr") {
            vecLogged.push_back(line.strText);
        }
    }
    // Comparing the whole vectors checks the order too: one message for each row left out, in the
    // order of the rows.
    EXPECT_EQ(vecLogged, vecExpected);
    // No further line of any level or module: the three good rows, port 0 included, pass in
    // silence.
    EXPECT_EQ(logs.Lines().size(), vecExpected.size());
    EXPECT_EQ(raw.Servers().size(), 9u);
}

TEST_F(UpgradeServerDBConnTest, UpdateAndDeleteTouchOnlyTheRowOfTheirGuid) {
    CUpgradeServerDBConn::InsertUpgradeServer(MakeInfo("G1", "one", "10.0.0.1", 1, false));
    CUpgradeServerDBConn::InsertUpgradeServer(MakeInfo("G2", "two", "10.0.0.2", 2, true));

    TamberTest::CLogCapture logs;
    CUpgradeServerDBConn::UpdateUpgradeServer(MakeInfo("G2", "Ann's", "10.0.0.9", 9, false));
    // A GUID that matches no row is not an error to SQLite: nothing changes, no row is added and
    // nothing is logged.
    CUpgradeServerDBConn::UpdateUpgradeServer(MakeInfo("NO-SUCH-GUID", "x", "x", 3, true));
    CUpgradeServerDBConn::DeleteUpgradeServer("NO-SUCH-GUID");
    CRawDatabase raw;
    std::vector<RawRow> vecRows = raw.Servers();
    ASSERT_EQ(vecRows.size(), 2u);
    EXPECT_EQ(vecRows[0].strName, "one");
    EXPECT_EQ(vecRows[0].iPort, 1);
    EXPECT_EQ(vecRows[1].strName, "Ann's");
    EXPECT_EQ(vecRows[1].strAddress, "10.0.0.9");
    EXPECT_EQ(vecRows[1].iPort, 9);
    EXPECT_EQ(vecRows[1].iAutoAdded, 0);

    CUpgradeServerDBConn::DeleteUpgradeServer("G1");
    vecRows = raw.Servers();
    ASSERT_EQ(vecRows.size(), 1u);
    EXPECT_EQ(vecRows[0].strGUID, "G2");
    EXPECT_TRUE(logs.Lines().empty());
}

TEST_F(UpgradeServerDBConnTest, ConfigFlagIsTheLastStoredRow) {
    struct Case {
        std::vector<int> vecRows;
        bool bExpected;
    };
    // The last row decides, so {1, 0} is false and {0, 1} is true. No row at all means false, and
    // so does any number other than 1, such as 2.
    const std::vector<Case> vecCases = {{{}, false}, {{1}, true}, {{1, 0}, false}, {{0, 1}, true}, {{2}, false}};
    CRawDatabase raw;
    for (const Case& testCase : vecCases) {
        raw.Conn().Execute("DELETE FROM Config");
        for (int iRow : testCase.vecRows) {
            raw.Conn().Execute("INSERT INTO Config VALUES (?)", {iRow});
        }
        // Starts as the opposite of the expected value, so a query that leaves it untouched is
        // noticed.
        bool bRemoved = !testCase.bExpected;
        EXPECT_TRUE(CUpgradeServerDBConn::QueryLocalUpgradeServerBeRemoved(bRemoved));
        EXPECT_EQ(bRemoved, testCase.bExpected) << testCase.vecRows.size() << " rows";
    }
}

// A query that fails says so, with nothing read: its caller must not take the table for empty.
TEST_F(UpgradeServerDBConnTest, AQueryThatFailsReportsItAndReadsNothing) {
    CRawDatabase raw;
    raw.InsertServer("G1", "one", 80, 1);
    raw.Conn().Execute("INSERT INTO Config VALUES (1)");
    // One table at a time is renamed away while the other stays readable. Each query is thus seen
    // failing once and succeeding once.
    for (const std::string strTable : {"UpgradeServer", "Config"}) {
        SCOPED_TRACE(strTable + " cannot be read");
        ASSERT_TRUE(raw.Conn().Execute("ALTER TABLE " + strTable + " RENAME TO Aside"));
        TamberTest::CLogCapture logs;
        // Two records and a count of 7 are left in from the start, to show that a failed query
        // empties both and does not leave old values to its caller.
        std::vector<UpgradeServerDBInfo> vecRead(2);
        size_t nRows = 7;
        const bool bServersRead = CUpgradeServerDBConn::QueryAllUpgradeServers(vecRead, nRows);
        bool bRemoved = false;
        const bool bFlagRead = CUpgradeServerDBConn::QueryLocalUpgradeServerBeRemoved(bRemoved);
        // Put back before any result is checked, as the next pass and the tests that follow need
        // the table under its name.
        ASSERT_TRUE(raw.Conn().Execute("ALTER TABLE Aside RENAME TO " + strTable));

        // With UpgradeServer aside, the server query fails with 0 rows while the flag is read as
        // the stored 1. With Config aside, one server is read and the flag keeps its initial
        // false.
        const bool bServersAside = strTable == "UpgradeServer";
        EXPECT_EQ(bServersRead, !bServersAside);
        EXPECT_EQ(vecRead.size(), bServersAside ? 0u : 1u);
        EXPECT_EQ(nRows, bServersAside ? 0u : 1u);
        EXPECT_EQ(bFlagRead, bServersAside);
        EXPECT_EQ(bRemoved, bServersAside);
        // Code 1 is SQLite's general error. Exactly one such line is expected, since only one of
        // the two queries fails in each pass.
        EXPECT_EQ(logs.Count(Level::kFatal, "zr", "data base error, error code: 1, error message: no such table"), 1u);
    }
}

TEST_F(UpgradeServerDBConnTest, SavingTheConfigFlagKeepsOneRow) {
    CUpgradeServerDBConn::SaveLocalUpgradeServerBeRemoved(true);
    // Saving the same value again must replace the row, not add a second one.
    CUpgradeServerDBConn::SaveLocalUpgradeServerBeRemoved(true);
    EXPECT_EQ(CRawDatabase().ConfigRows(), std::vector<int>({1}));
    CUpgradeServerDBConn::SaveLocalUpgradeServerBeRemoved(false);
    EXPECT_EQ(CRawDatabase().ConfigRows(), std::vector<int>({0}));
}

TEST_F(UpgradeServerDBConnTest, FailedStatementIsLoggedAndReportedAsFalse) {
    TamberTest::CLogCapture logs;
    Peltrix::CSQLite3Recordset rs;
    // The connection that the plug-in itself uses, shared by the whole process.
    CUpgradeServerDBConn& conn = Corvel::CSingleton<CUpgradeServerDBConn>::Instance();
    EXPECT_FALSE(conn.Execute("SELECT * FROM NoSuchTable", rs));
    EXPECT_TRUE(rs.IsEOF());
    // Two statements in one string are refused, even though each would be valid alone.
    EXPECT_FALSE(conn.Execute("DELETE FROM Config; DELETE FROM UpgradeServer"));
    // The failures before it leave the connection usable.
    EXPECT_TRUE(conn.Execute("SELECT * FROM Config"));
    EXPECT_EQ(logs.Count(Level::kFatal, "zr", "data base error, error code: 1, error message: no such table"), 1u);
    // The shorter text matches both failures, the longer one above only the missing table. The
    // refused double statement therefore has a message of its own.
    EXPECT_EQ(logs.Count(Level::kFatal, "zr", "data base error, error code: "), 2u);
}

TEST_F(UpgradeServerDBConnTest, TransactionGuardCommitsWhenItGoes) {
    CRawDatabase raw;
    {
        // Begins the transaction here and commits at the end of the block, so the insert below
        // stays pending until then.
        Tamber::CDBTransactionGuard guard;
        CUpgradeServerDBConn::InsertUpgradeServer(MakeInfo("G1", "one", "10.0.0.1", 1, false));
        // Not visible to another connection before the commit.
        EXPECT_TRUE(raw.Servers().empty());
    }
    EXPECT_EQ(raw.Servers().size(), 1u);
}

// A reader holding the file keeps the commit from getting its lock.
TEST_F(UpgradeServerDBConnTest, FailedCommitIsRolledBackSoLaterWritesAreKept) {
    CRawDatabase reader;
    ASSERT_TRUE(CUpgradeServerDBConn::BeginTransaction());
    CUpgradeServerDBConn::InsertUpgradeServer(MakeInfo("LOST", "lost", "10.0.0.1", 1, false));
    ASSERT_TRUE(reader.Conn().Begin());
    // Reading inside the transaction keeps SQLite's shared lock after the recordset has gone.
    // Without the Begin the lock would be given back as soon as the rows were read, and the commit
    // would succeed.
    reader.Servers();

    TamberTest::CLogCapture logs;
    // SQLite leaves a transaction open when its commit finds the file busy. Unless it is rolled
    // back, the later insert would join it and stay pending together with LOST.
    EXPECT_FALSE(CUpgradeServerDBConn::CommitTransaction());
    // Code 5 is SQLITE_BUSY.
    EXPECT_TRUE(logs.Contains(Level::kFatal, "zr", "data base error, error code: 5"));
    ASSERT_TRUE(reader.Conn().Commit());

    // Outside any transaction again: this write lands at once.
    CUpgradeServerDBConn::InsertUpgradeServer(MakeInfo("KEPT", "kept", "10.0.0.2", 2, false));
    // A fresh connection sees only committed rows: KEPT is there, and LOST went with the rollback.
    const std::vector<RawRow> vecRows = CRawDatabase().Servers();
    ASSERT_EQ(vecRows.size(), 1u);
    EXPECT_EQ(vecRows[0].strGUID, "KEPT");
}

TEST(UpgradeServerDBConnOpenTest, UnopenableFileLogsOnceAndEveryStatementFails) {
    // The executable's folder is taken from the environment variable while it is set, so the real
    // one is read first and put back at the end.
    const std::string strSavedDir = Corvel::FileUtil::GetCurExeDirUtf8();
    ::setenv(Corvel::FileUtil::kExeDirEnv, "/nonexistent-tamber-dir/", 1);
    TamberTest::CLogCapture logs;
    {
        // A new object and not the shared one, which may already have the real file open. Its
        // constructor tries to open the file and logs the first error; the statement below adds
        // the second.
        CUpgradeServerDBConn conn;
        EXPECT_EQ(logs.Count(Level::kFatal, "zr", "data base error, error code: "), 1u);
        EXPECT_FALSE(conn.Execute("SELECT * FROM Config"));
        EXPECT_EQ(logs.Count(Level::kFatal, "zr", "data base error, error code: "), 2u);
    }
    ::setenv(Corvel::FileUtil::kExeDirEnv, strSavedDir.c_str(), 1);
}

TEST(UpgradeServerDBInfoTest, TextsAreCutAtACharacterBoundaryOfTheLocalCodePage) {
    struct Case {
        const char* pszCodePage;
        std::string strText;
        std::string strExpected;
    };
    const std::string str63(63, 'a');
    const std::string str62(62, 'a');
    const std::string strEuro = "\xE2\x82\xAC";     // three bytes in UTF-8
    const std::string strGbk = "\xD6\xD0";          // one character in GBK
    // A field takes 64 bytes of text. 62 letters and the three-byte sign make 65, and a cut at 64
    // would split the sign, so only the 62 letters stay. 61 letters and the sign make exactly 64
    // and fit, and the "b" after them goes. In GBK, 62 letters and two characters of two bytes
    // make 66, so the first character stays and the second is dropped.
    const std::vector<Case> vecCases = {
        {"UTF-8", std::string(64, 'a'), std::string(64, 'a')},
        {"UTF-8", std::string(70, 'a'), std::string(64, 'a')},
        {"UTF-8", str63 + "\xC3\xA9", str63},                      // two-byte character across the cut
        {"UTF-8", str62 + strEuro, str62},
        {"UTF-8", std::string(61, 'a') + strEuro + "b", std::string(61, 'a') + strEuro},
        {"GBK", str63 + strGbk, str63},
        {"GBK", str62 + strGbk + strGbk, str62 + strGbk},
        {"UTF-8", std::string(70, '\xFF'), std::string(64, '\xFF')},  // not a text of the code page: byte cut
    };
    const std::string strSavedCodePage = Corvel::CodePage::GetLocalCodePage();
    for (const Case& testCase : vecCases) {
        Corvel::CodePage::SetLocalCodePage(testCase.pszCodePage);
        char szField[UpgradeServerDBInfo::kFieldSize];
        // Filled with a visible letter first, so that any byte SetText leaves alone shows up
        // below.
        std::fill(std::begin(szField), std::end(szField), 'X');
        UpgradeServerDBInfo::SetText(szField, testCase.strText);
        EXPECT_EQ(std::string(szField), testCase.strExpected) << testCase.pszCodePage << " " << testCase.strText.size();
        EXPECT_EQ(szField[UpgradeServerDBInfo::kMaxTextBytes], '\0');
        // Everything after the text must be zero, not just the terminator, so nothing of an
        // earlier, longer text stays in the field.
        for (size_t i = testCase.strExpected.size(); i < UpgradeServerDBInfo::kFieldSize; ++i) {
            ASSERT_EQ(szField[i], '\0') << "byte " << i << " not cleared";
        }
    }
    Corvel::CodePage::SetLocalCodePage(strSavedCodePage);
}

}  // namespace
