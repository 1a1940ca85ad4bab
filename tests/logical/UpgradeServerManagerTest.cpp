// The manager with the plug-in database, and a server's modification, on the fake transport.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "EngineTest.h"
#include "TestDatabase.h"
#include "corvel/Error.h"
#include "foundation/PluginContext.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "logical/AddDevicesTask.h"
#include "logical/DestroyEntityTask.h"
#include "logical/DatabaseSession/UpgradeServerDBConn.h"
#include "logical/UpgradeServerErrors.h"
#include "logical/UpgradeServerManager.h"
#include "peltrix/SQLite3Conn.h"
#include "support/FailNothrowNew.h"
#include "support/LogCapture.h"
#include "support/LoopBlocker.h"
#include "support/Wait.h"

namespace TamberTest {
namespace {

using Tamber::CUpgradeServerManager;
using ManagerObserver = orvanedesk::IAbstractUpgradeServerManagerObserver;
using Observer = orvanedesk::IAbstractUpgradeServerObserver;
using Level = Corvel::details::CLog::Level;
using Corvel::Error::ErrorCode;

struct Row {
    std::string strGUID;
    std::string strName;
    std::string strAddress;
    int iPort;
    int iAutoAdded;
};

// Reads the table through a connection of its own, so it sees only what has been committed, not
// what a running transaction still holds. Rows come in rowid order, normally the order of
// insertion, whereas the manager returns servers by GUID. An index into this list therefore need
// not match an index into Servers().
std::vector<Row> StoredRows() {
    Peltrix::CSQLite3Conn conn;
    conn.Open(PluginDatabasePath(), false, "");
    Peltrix::CSQLite3Recordset rs;
    conn.Execute("SELECT GUID, Name, LoginAddress, LoginPort, AutoAdded FROM UpgradeServer ORDER BY rowid", rs);
    std::vector<Row> vecRows;
    for (; !rs.IsEOF(); rs.Next()) {
        vecRows.push_back({rs.GetString(0), rs.GetString(1), rs.GetString(2), rs.GetInt(3), rs.GetInt(4)});
    }
    return vecRows;
}

// Puts a row straight into the table, bypassing the manager, to imitate what an earlier run left
// behind. It has to run before Init(), which is when the rows are loaded. The test data stores the
// GUID "A" twice this way, so the table has to accept duplicates.
void StoreRow(const Row& stRow) {
    Peltrix::CSQLite3Conn conn;
    conn.Open(PluginDatabasePath(), false, "");
    conn.Execute("INSERT INTO UpgradeServer VALUES (?, ?, ?, ?, ?)",
                 {stRow.strGUID, stRow.strName, stRow.strAddress, stRow.iPort, stRow.iAutoAdded});
}

// The flag starts as false, so a query that leaves it untouched reads as "not removed".
bool StoredLocalServerRemoved() {
    bool bRemoved = false;
    Tamber::CUpgradeServerDBConn::QueryLocalUpgradeServerBeRemoved(bRemoved);
    return bRemoved;
}

orvanedesk::ServerInfo Address(const std::string& strAddress, uint16_t usPort) {
    orvanedesk::ServerInfo stInfo;
    stInfo.strAddress = strAddress;
    stInfo.usPort = usPort;
    return stInfo;
}

// Each test is one start of the plug-in; Restart() is the next start.
class UpgradeServerManagerTest : public CEngineTest {
protected:
    void SetUp() override {
        CEngineTest::SetUp();
        std::string strReason;
        // A failed assertion here ends SetUp() before the database is cleared, and the reason text
        // becomes part of the failure message.
        ASSERT_TRUE(CheckPluginDatabase(&strReason)) << strReason;
        ClearPluginDatabase();
        Corvel::CSingleton<Tamber::CPluginContext>::Instance().SetHostInterface2(&m_config);
        // Registered before any Init(), because the first start already announces the local server
        // and that event has to be recorded.
        m_pManager->AddObserver(&m_managerEvents);
    }

    // A start of the plug-in. The work thread is started after Init, so that the group
    // generation that Init posts is dropped: the fixture made the group once for the process.
    void Init() {
        WorkThread().Stop();
        m_pManager->Init();
        // ASSERT_TRUE returns only from the function it stands in. If the thread does not start,
        // Init() ends with a recorded failure but the calling test goes on.
        ASSERT_TRUE(WorkThread().Start());
    }

    static Corvel::CMessageLoopBase& WorkThread() { return Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance(); }
    void TearDown() override {
        EXPECT_TRUE(DrainNotifyLoop());
        m_pManager->RemoveObserverSync(&m_managerEvents);
        m_pManager->Uninit();
        Corvel::CSingleton<Tamber::CPluginContext>::Instance().Clear();
        CEngineTest::TearDown();
    }

    // Neither the database nor the event recorder is cleared, so the next start finds the stored
    // rows and later events are appended to the earlier ones. Draining first delivers what the old
    // run still had queued. Tests that hold a server reference set it to null before calling this.
    void Restart() {
        ASSERT_TRUE(DrainNotifyLoop());
        m_pManager->Uninit();
        Init();
    }

    // Uses EXPECT_TRUE because the fatal assertions of googletest need a function returning void.
    // The returned references keep their servers alive for as long as the caller holds the vector.
    std::vector<ServerRef> Servers() {
        std::vector<ServerRef> vecServers;
        EXPECT_TRUE(m_pManager->GetAllUpgradeServers(vecServers));
        return vecServers;
    }

    // Drains the notify loop before reading, since events are delivered there and the list could
    // otherwise be short. The recorder is not emptied, so the result covers everything since
    // SetUp(), across restarts too.
    std::vector<int32_t> ManagerEventTypes() {
        EXPECT_TRUE(DrainNotifyLoop());
        std::vector<int32_t> vecTypes;
        for (const auto& stEvent : m_managerEvents.Events()) {
            vecTypes.push_back(stEvent.iType);
        }
        return vecTypes;
    }

    // The context receives the address of this member, so it has to stay alive until TearDown()
    // has called Clear(). Its m_bEnabled decides whether the servers of the next start are
    // enabled.
    CFakeClientConfig m_config;
    // The servers' own look-ups go to the singleton.
    CUpgradeServerManager* const m_pManager = &Corvel::CSingleton<CUpgradeServerManager>::Instance();
    CManagerEventRecorder m_managerEvents;
};

TEST_F(UpgradeServerManagerTest, FirstStartAddsTheLocalServerOnceAndConnectsNothing) {
    Init();
    m_pManager->Init();  // runs once
    // A second pass of Init() would show here as two servers, and further down as two rows and two
    // ServerAdded events.
    ASSERT_EQ(Servers().size(), 1u);
    ServerRef pLocal = Servers()[0];
    EXPECT_EQ(pLocal->GetName(), "127.0.0.1");
    EXPECT_EQ(pLocal->GetAddress(), "127.0.0.1");
    EXPECT_EQ(pLocal->GetPort(), 8090);
    EXPECT_TRUE(pLocal->IsAutoAdded());
    // Starting only makes the server object. A transport client is created by Connect(), which
    // nothing has called yet.
    EXPECT_EQ(m_transport.CreatedCount(), 0);
    const std::vector<Row> vecRows = StoredRows();
    ASSERT_EQ(vecRows.size(), 1u);
    EXPECT_EQ(vecRows[0].strGUID, pLocal->GetGUID());
    EXPECT_EQ(vecRows[0].iPort, 8090);
    EXPECT_EQ(vecRows[0].iAutoAdded, 1);
    EXPECT_EQ(ManagerEventTypes(), std::vector<int32_t>({ManagerObserver::ServerAdded}));
    EXPECT_EQ(m_managerEvents.Events()[0].strGUID, pLocal->GetGUID());
}

TEST_F(UpgradeServerManagerTest, StartLoadsStoredRowsWithoutAnnouncingThem) {
    struct Case {
        const char* pszName;
        std::vector<Row> vecRows;
        bool bLocalRemoved;
        bool bEnabled;
        std::vector<Row> vecExpected;  // servers, by GUID order, and the rows stored afterwards
    };
    const std::vector<Case> vecCases = {
        {"removed local server, empty table", {}, true, true, {}},
        {"user rows only",
         {{"B", "two", "10.0.0.2", 81, 0}, {"A", "one", "10.0.0.1", 80, 0}},
         false, false,
         {{"A", "one", "10.0.0.1", 80, 0}, {"B", "two", "10.0.0.2", 81, 0}}},
        {"local port changed",
         {{"A", "local", "127.0.0.1", 7000, 1}, {"B", "user", "10.0.0.2", 7000, 0}},
         false, true,
         {{"A", "local", "127.0.0.1", 8090, 1}, {"B", "user", "10.0.0.2", 7000, 0}}},
        {"GUID stored twice", {{"A", "first", "10.0.0.1", 1, 0}, {"A", "second", "10.0.0.2", 2, 0}}, false, true,
         {{"A", "first", "10.0.0.1", 1, 0}}},
        {"rows that cannot be servers",
         {{"", "no GUID", "10.0.0.1", 80, 0}, {"B", "wide port", "10.0.0.2", 70000, 0}, {"A", "good", "10.0.0.3", 83, 0}},
         false, true,
         {{"A", "good", "10.0.0.3", 83, 0}}},
        // The table is not empty, so the local server is not added in place of the row.
        {"only a row that cannot be a server", {{"A", "local", "127.0.0.1", -1, 1}}, false, true, {}},
    };
    for (const Case& testCase : vecCases) {
        SCOPED_TRACE(testCase.pszName);
        m_pManager->Uninit();
        ClearPluginDatabase();
        for (const Row& stRow : testCase.vecRows) {
            StoreRow(stRow);
        }
        Tamber::CUpgradeServerDBConn::SaveLocalUpgradeServerBeRemoved(testCase.bLocalRemoved);
        m_config.m_bEnabled = testCase.bEnabled;
        Init();
        const std::vector<ServerRef> vecServers = Servers();
        ASSERT_EQ(vecServers.size(), testCase.vecExpected.size());
        for (size_t i = 0; i < vecServers.size(); ++i) {
            const Row& stExpected = testCase.vecExpected[i];
            EXPECT_EQ(vecServers[i]->GetGUID(), stExpected.strGUID);
            EXPECT_EQ(vecServers[i]->GetName(), stExpected.strName);
            EXPECT_EQ(vecServers[i]->GetAddress(), stExpected.strAddress);
            EXPECT_EQ(vecServers[i]->GetPort(), stExpected.iPort);
            EXPECT_EQ(vecServers[i]->IsAutoAdded(), stExpected.iAutoAdded == 1);
            EXPECT_EQ(vecServers[i]->IsEnabled(), testCase.bEnabled);
        }
        if (testCase.pszName == std::string("local port changed")) {
            EXPECT_EQ(StoredRows()[0].iPort, 8090);
            EXPECT_EQ(StoredRows()[1].iPort, 7000);
        }
        EXPECT_TRUE(ManagerEventTypes().empty());
        EXPECT_EQ(m_transport.CreatedCount(), 0);
    }
}

TEST_F(UpgradeServerManagerTest, AddRefusesAThirdServerAndAUsedAddress) {
    Init();  // the local server 127.0.0.1:8090
    Corvel::Error::SetLastError(Corvel::Error::kNoError);
    EXPECT_FALSE(m_pManager->AddUpgradeServer("same", Address("127.0.0.1", 8090), false));
    EXPECT_EQ(Corvel::Error::GetLastError(), Tamber::kErrorEndpointTaken);
    // The same machine by another name is another address text.
    ServerRef pSecond = m_pManager->AddUpgradeServer("by name", Address("localhost", 8090), false);
    ASSERT_TRUE(pSecond);
    EXPECT_FALSE(pSecond->IsAutoAdded());
    EXPECT_FALSE(m_pManager->AddUpgradeServer("third", Address("10.0.0.3", 1), false));
    EXPECT_EQ(Corvel::Error::GetLastError(), Tamber::kErrorServerLimit);
    // With two servers the count is tested first.
    EXPECT_FALSE(m_pManager->AddUpgradeServer("same again", Address("127.0.0.1", 8090), false));
    EXPECT_EQ(Corvel::Error::GetLastError(), Tamber::kErrorServerLimit);
    EXPECT_EQ(StoredRows().size(), 2u);
    EXPECT_EQ(ManagerEventTypes(), std::vector<int32_t>({ManagerObserver::ServerAdded, ManagerObserver::ServerAdded}));
    EXPECT_EQ(m_transport.CreatedCount(), 0);
}

TEST_F(UpgradeServerManagerTest, LongNamesAreStoredCutWhileTheRunningServerKeepsThem) {
    // Marking the local server as removed keeps it out of the empty table, so the row added below
    // is row 0.
    Tamber::CUpgradeServerDBConn::SaveLocalUpgradeServerBeRemoved(true);
    Init();
    // 70 characters: 69 times n and a closing quote. Cutting to 64 drops five n and the quote,
    // which is why the stored name is 64 times n, while the running server still returns all 70.
    const std::string strLong = std::string(69, 'n') + "'";
    ServerRef pServer = m_pManager->AddUpgradeServer(strLong, Address("10.0.0.1", 80), false);
    ASSERT_TRUE(pServer);
    EXPECT_EQ(pServer->GetName(), strLong);
    EXPECT_EQ(StoredRows()[0].strName, std::string(64, 'n'));
    const std::string strGUID = pServer->GetGUID();
    pServer = nullptr;
    Restart();
    ASSERT_TRUE(m_pManager->GetUpgradeServer(strGUID));
    // After the restart the server is built from its row, so the cut name is now the running one
    // too.
    EXPECT_EQ(m_pManager->GetUpgradeServer(strGUID)->GetName(), std::string(64, 'n'));
}

TEST_F(UpgradeServerManagerTest, DeleteRemovesTheServerAndRemembersTheLocalOne) {
    Init();
    const std::string strLocal = Servers()[0]->GetGUID();
    ServerRef pUser = m_pManager->AddUpgradeServer("user", Address("10.0.0.1", 80), false);
    ASSERT_TRUE(pUser);
    const std::string strUser = pUser->GetGUID();

    Corvel::Error::SetLastError(Corvel::Error::kNoError);
    EXPECT_FALSE(m_pManager->DeleteUpgradeServer("NO-SUCH-GUID"));
    EXPECT_EQ(Corvel::Error::GetLastError(), Tamber::kErrorNoSuchGuid);
    EXPECT_EQ(Servers().size(), 2u);

    EXPECT_TRUE(m_pManager->DeleteUpgradeServer(strUser));
    EXPECT_FALSE(pUser->IsAlive());
    EXPECT_FALSE(m_pManager->GetUpgradeServer(strUser));
    EXPECT_FALSE(StoredLocalServerRemoved());
    EXPECT_TRUE(m_pManager->DeleteUpgradeServer(strLocal));
    EXPECT_TRUE(StoredLocalServerRemoved());
    EXPECT_TRUE(StoredRows().empty());
    EXPECT_TRUE(Servers().empty());
    const std::vector<int32_t> vecTypes = ManagerEventTypes();
    EXPECT_EQ(vecTypes, std::vector<int32_t>({ManagerObserver::ServerAdded, ManagerObserver::ServerAdded,
                                              ManagerObserver::ServerDeleted, ManagerObserver::ServerDeleted}));
    EXPECT_EQ(m_managerEvents.Events()[2].strGUID, strUser);

    // The removed local server is not added again at the next start.
    Restart();
    EXPECT_TRUE(Servers().empty());
}

TEST_F(UpgradeServerManagerTest, GetAllReplacesTheVectorWithTheServersInGuidOrder) {
    Init();
    ASSERT_TRUE(m_pManager->AddUpgradeServer("user", Address("10.0.0.1", 80), false));
    // Starts with five empty references. If the call appended, the size would be 7 instead of 2.
    std::vector<ServerRef> vecServers(5);
    EXPECT_TRUE(m_pManager->GetAllUpgradeServers(vecServers));
    ASSERT_EQ(vecServers.size(), 2u);
    // The GUIDs are made at run time, so the test can compare only their order, not fixed values.
    EXPECT_LT(vecServers[0]->GetGUID(), vecServers[1]->GetGUID());
    EXPECT_EQ(m_pManager->GetUpgradeServerCount(), 2);
}

// The notification loop delivers the client's events, so a deleted server must die there: while
// the loop is held, the last of the other holders letting go, on whatever thread, must not
// destroy it.
TEST_F(UpgradeServerManagerTest, ADeletedServerIsDestroyedOnTheNotificationLoopOnceNothingElseHoldsIt) {
    enum Holder { kNothingElse, kHostReference, kQueuedDeviceTask };
    struct Case {
        const char* pszName;
        Holder eHolder;
    };
    const std::vector<Case> vecCases = {
        {"nothing else: gone at the destroy task's first run", kNothingElse},
        {"a reference the host lets go of on its own thread", kHostReference},
        {"a device task that the work thread runs and deletes", kQueuedDeviceTask},
    };
    Init();
    uint16_t usPort = 80;
    for (const Case& testCase : vecCases) {
        SCOPED_TRACE(testCase.pszName);
        ServerRef pServer = m_pManager->AddUpgradeServer("deleted", Address("10.0.0.1", ++usPort), false);
        ASSERT_TRUE(pServer);
        const std::string strGUID = pServer->GetGUID();
        Corvel::CWeakPtr<Tamber::CUpgradeServer> pWeak = pServer->GetMethodFactory().GetWeakPtr();
        std::unique_ptr<CLoopBlocker> pWorkBlocker;
        if (testCase.eHolder == kQueuedDeviceTask) {
            pWorkBlocker.reset(new CLoopBlocker(WorkThread()));
            ASSERT_TRUE(WorkThread().PostTask(new Tamber::details::CAddDevicesTask(pServer, MakeDevices(1))));
        }
        ServerRef pHostReference = testCase.eHolder == kHostReference ? pServer : ServerRef();
        pServer = nullptr;

        if (testCase.eHolder != kNothingElse) {
            ASSERT_TRUE(m_pManager->DeleteUpgradeServer(strGUID));
            // The destroy task has run and keeps running while another holder is left.
            ASSERT_TRUE(DrainNotifyLoop());
            EXPECT_NE(pWeak.get(), nullptr);
        }
        {
            CLoopBlocker loopBlocker;
            if (testCase.eHolder == kNothingElse) {
                ASSERT_TRUE(m_pManager->DeleteUpgradeServer(strGUID));
            }
            pHostReference = nullptr;
            if (pWorkBlocker) {
                pWorkBlocker.reset();
                ASSERT_TRUE(DrainWorkThread());
            }
            EXPECT_NE(pWeak.get(), nullptr) << "destroyed off the notification loop";
        }
        if (testCase.eHolder == kNothingElse) {
            ASSERT_TRUE(DrainNotifyLoop());
            EXPECT_EQ(pWeak.get(), nullptr);
        }
        ASSERT_TRUE(WaitUntil([&] { return pWeak.get() == nullptr; }));
    }
    EXPECT_EQ(m_transport.CreatedCount(), 0);
}

// A host observer of a server that asks the manager for servers while it is told something.
class CManagerAskingObserver : public orvanedesk::IAbstractUpgradeServerObserver {
public:
    CManagerAskingObserver(CUpgradeServerManager& manager, Corvel::CWeakPtr<Tamber::CUpgradeServer> pWeak)
        : m_manager(manager), m_pWeak(std::move(pWeak)) {}

    // Holds the first notification until the server's destruction has begun, then asks the
    // manager, giving up after a while so that a delete holding the manager's lock across that
    // destruction (which waits for this call) ends rather than hangs.
    void UpdateUpgradeServerState(const Param& stParam) override {
        if (m_bCalled.exchange(true)) {
            return;
        }
        m_bSawDestruction = WaitUntil([&] { return m_pWeak.get() == nullptr; });
        const std::string strGUID = stParam.strGUID;
        // Kept past this call: a future of std::async would wait for its task when destroyed.
        m_asked = std::async(std::launch::async, [this, strGUID] { return !m_manager.GetUpgradeServer(strGUID); });
        m_bAnswered = m_asked.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        m_bDone = true;
    }

    CUpgradeServerManager& m_manager;
    const Corvel::CWeakPtr<Tamber::CUpgradeServer> m_pWeak;
    std::atomic<bool> m_bCalled{false};
    std::atomic<bool> m_bSawDestruction{false};
    std::atomic<bool> m_bAnswered{false};
    std::atomic<bool> m_bDone{false};
    std::future<bool> m_asked;  // true: the manager no longer knew the server
};

// The destroy task of a deleted server cannot be made, so the server is not kept for the
// notification loop: it reads as gone at once all the same, and when the delete lets go of the
// last reference, the destruction (which waits for a notification of the server running on the
// loop) runs after the manager's lock is released, so that the host may still ask the manager
// from inside that notification.
TEST_F(UpgradeServerManagerTest, ADeleteWhoseDestroyTaskCannotBeMadeEndsTheServerOutsideTheManagersLock) {
    Init();
    ServerRef pHeld = m_pManager->AddUpgradeServer("held", Address("10.0.0.1", 80), false);
    ASSERT_TRUE(pHeld);
    {
        CFailNothrowNew failTask(CFailNothrowNew::Size{sizeof(Tamber::CDestroyEntityTask)});
        EXPECT_TRUE(m_pManager->DeleteUpgradeServer(pHeld->GetGUID()));
        ASSERT_TRUE(failTask.Failed());
    }
    EXPECT_FALSE(pHeld->IsAlive());
    Corvel::Error::SetLastError(Corvel::Error::kNoError);
    EXPECT_FALSE(pHeld->Connect());
    EXPECT_EQ(Corvel::Error::GetLastError(), Tamber::kErrorDeletedOrOpen);
    pHeld = nullptr;

    ServerRef pServer = m_pManager->AddUpgradeServer("deleted", Address("10.0.0.2", 80), false);
    ASSERT_TRUE(pServer);
    const std::string strGUID = pServer->GetGUID();
    CManagerAskingObserver observer(*m_pManager, pServer->GetMethodFactory().GetWeakPtr());
    pServer->AddObserver(&observer);
    ASSERT_TRUE(pServer->Connect());
    m_transport.Establish(m_transport.LastHandle());  // the notification the observer holds
    ASSERT_TRUE(WaitUntil([&] { return observer.m_bCalled.load(); }));
    ASSERT_TRUE(DrainWorkThread());  // the key request's task lets go of the server
    pServer = nullptr;
    {
        CFailNothrowNew failTask(CFailNothrowNew::Size{sizeof(Tamber::CDestroyEntityTask)});
        EXPECT_TRUE(m_pManager->DeleteUpgradeServer(strGUID));
        ASSERT_TRUE(failTask.Failed());
    }
    EXPECT_TRUE(observer.m_bDone.load());
    EXPECT_TRUE(observer.m_bSawDestruction.load());
    EXPECT_TRUE(observer.m_bAnswered.load()) << "the manager stayed locked while the server was destroyed";
    ASSERT_TRUE(observer.m_asked.valid());
    EXPECT_TRUE(observer.m_asked.get());
}

// An add whose row is not stored would be gone at the next start: it fails, and nothing of it
// stays in memory, in the file or in the notifications.
TEST_F(UpgradeServerManagerTest, AnAddWhoseRowIsNotStoredFailsAndLeavesNothing) {
    struct Case {
        const char* pszName;
        CPluginDatabaseLock::Kind eLock;
    };
    const std::vector<Case> vecCases = {
        {"the insert fails", CPluginDatabaseLock::kWrite},
        {"the commit fails", CPluginDatabaseLock::kRead},
    };
    for (const Case& testCase : vecCases) {
        SCOPED_TRACE(testCase.pszName);
        m_pManager->Uninit();
        ClearPluginDatabase();
        Tamber::CUpgradeServerDBConn::SaveLocalUpgradeServerBeRemoved(true);
        StoreRow({"KEPT-GUID", "kept", "10.0.0.9", 9, 0});
        Init();
        ASSERT_TRUE(DrainNotifyLoop());
        m_managerEvents.Clear();
        TamberTest::CLogCapture logs;
        {
            CPluginDatabaseLock lock(testCase.eLock);
            Corvel::Error::SetLastError(Corvel::Error::kNoError);
            EXPECT_FALSE(m_pManager->AddUpgradeServer("lost", Address("10.0.0.1", 80), false));
            EXPECT_EQ(Corvel::Error::GetLastError(), Tamber::kErrorDatabaseWrite);
        }
        EXPECT_TRUE(logs.Contains(Level::kFatal, "zr", "data base error, error code: 5"));
        ASSERT_EQ(Servers().size(), 1u);
        EXPECT_EQ(Servers()[0]->GetGUID(), "KEPT-GUID");
        EXPECT_TRUE(ManagerEventTypes().empty());
        ASSERT_EQ(StoredRows().size(), 1u);

        // The transaction has ended: the next add is stored at once.
        ServerRef pAdded = m_pManager->AddUpgradeServer("later", Address("10.0.0.1", 80), false);
        ASSERT_TRUE(pAdded);
        EXPECT_EQ(StoredRows().size(), 2u);
        EXPECT_EQ(ManagerEventTypes(), std::vector<int32_t>({ManagerObserver::ServerAdded}));
    }
}

// A delete goes on in memory when its commit fails; the next start shows the row again.
TEST_F(UpgradeServerManagerTest, ARolledBackDeleteShowsAtTheNextStart) {
    Tamber::CUpgradeServerDBConn::SaveLocalUpgradeServerBeRemoved(true);
    StoreRow({"KEPT-GUID", "kept", "10.0.0.9", 9, 0});
    Init();
    TamberTest::CLogCapture logs;
    {
        CPluginDatabaseLock lock(CPluginDatabaseLock::kRead);
        EXPECT_TRUE(m_pManager->DeleteUpgradeServer("KEPT-GUID"));
    }
    EXPECT_TRUE(logs.Contains(Level::kFatal, "zr", "data base error, error code: 5"));
    EXPECT_FALSE(m_pManager->GetUpgradeServer("KEPT-GUID"));

    Restart();
    const std::vector<ServerRef> vecServers = Servers();
    ASSERT_EQ(vecServers.size(), 1u);
    EXPECT_EQ(vecServers[0]->GetGUID(), "KEPT-GUID");
}

// Another process writes to the file while the plug-in starts and adds the local server.
TEST_F(UpgradeServerManagerTest, StartWaitsOutABriefLockAndFailsOnALongOne) {
    using Clock = std::chrono::steady_clock;
    const std::chrono::milliseconds busyTimeout(Tamber::CUpgradeServerDBConn::kBusyTimeoutMs);
    struct Case {
        const char* pszName;
        bool bBrief;
    };
    for (const Case& testCase : {Case{"released after a moment", true}, Case{"held past the busy timeout", false}}) {
        SCOPED_TRACE(testCase.pszName);
        m_pManager->Uninit();
        ClearPluginDatabase();
        ASSERT_TRUE(DrainNotifyLoop());
        m_managerEvents.Clear();
        TamberTest::CLogCapture logs;
        CPluginDatabaseLock lock(CPluginDatabaseLock::kWrite);
        std::thread releaser;
        if (testCase.bBrief) {
            releaser = std::thread([&lock] {
                // How long the other process holds the file; Init waits on the lock itself.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                lock.Release();
            });
        }
        const Clock::time_point start = Clock::now();
        Init();
        const Clock::duration elapsed = Clock::now() - start;
        if (releaser.joinable()) {
            releaser.join();
        }
        lock.Release();

        if (testCase.bBrief) {
            EXPECT_LT(elapsed, busyTimeout);
            EXPECT_FALSE(logs.Contains(Level::kFatal, "zr"));
            ASSERT_EQ(Servers().size(), 1u);
            EXPECT_EQ(StoredRows().size(), 1u);
            EXPECT_EQ(ManagerEventTypes(), std::vector<int32_t>({ManagerObserver::ServerAdded}));
        } else {
            EXPECT_GE(elapsed, busyTimeout * 9 / 10);
            EXPECT_TRUE(logs.Contains(Level::kFatal, "zr", "data base error, error code: 5, error message: database is locked"));
            EXPECT_TRUE(Servers().empty());
            EXPECT_TRUE(StoredRows().empty());
            EXPECT_TRUE(ManagerEventTypes().empty());
        }
    }
}

// A start whose read of the table or of the flag fails (logged) cannot tell an empty table from
// one it could not read: it adds no local server, even when the file is free again by the time
// the add would run, so the local server is never stored twice nor brought back after the user
// removed it.
TEST_F(UpgradeServerManagerTest, AStartWhoseReadFailsAddsNoLocalServer) {
    struct Case {
        const char* pszName;
        bool bLocalStored;  // the table holds the local server
        bool bFlagAside;    // the flag's table cannot be read (the flag says removed)
    };
    const std::vector<Case> vecCases = {
        {"the table is locked past the busy timeout and free right after", true, false},
        {"the flag cannot be read", false, true},
    };
    for (const Case& testCase : vecCases) {
        SCOPED_TRACE(testCase.pszName);
        m_pManager->Uninit();
        ClearPluginDatabase();
        ASSERT_TRUE(DrainNotifyLoop());
        m_managerEvents.Clear();
        if (testCase.bLocalStored) {
            StoreRow({"LOCAL-GUID", "127.0.0.1", "127.0.0.1", 8090, 1});
        }
        Peltrix::CSQLite3Conn other;
        other.Open(PluginDatabasePath(), false, "");
        if (testCase.bFlagAside) {
            Tamber::CUpgradeServerDBConn::SaveLocalUpgradeServerBeRemoved(true);
            ASSERT_TRUE(other.Execute("ALTER TABLE Config RENAME TO ConfigAside"));
        }
        std::vector<std::string> vecFatal;
        {
            CPluginDatabaseLock lock(CPluginDatabaseLock::kExclusive);
            if (testCase.bFlagAside) {
                lock.Release();
            }
            // Another process lets go of the file the moment the start's read has failed.
            Corvel::details::CLog& log = Corvel::CSingleton<Corvel::details::CLog>::Instance();
            log.SetCapture([&](const Corvel::details::CLog::Line& line) {
                if (line.eLevel == Level::kFatal && line.strModule == "zr") {
                    vecFatal.push_back(line.strText);
                    lock.Release();
                }
            });
            Init();
            log.ResetCapture();
        }
        if (testCase.bFlagAside) {
            ASSERT_TRUE(other.Execute("ALTER TABLE ConfigAside RENAME TO Config"));
        }
        ASSERT_EQ(vecFatal.size(), 1u);
        EXPECT_NE(vecFatal[0].find(testCase.bFlagAside ? "no such table: Config" : "database is locked"),
                  std::string::npos)
            << vecFatal[0];
        EXPECT_TRUE(Servers().empty());
        EXPECT_EQ(StoredRows().size(), testCase.bLocalStored ? 1u : 0u);
        EXPECT_TRUE(ManagerEventTypes().empty());

        // The next start reads the file as it is.
        Restart();
        ASSERT_EQ(Servers().size(), testCase.bLocalStored ? 1u : 0u);
        EXPECT_EQ(StoredRows().size(), testCase.bLocalStored ? 1u : 0u);
    }
}

// A write outside any transaction is stored at once; another connection sees it only if the
// operation before it left no transaction open around it.
TEST_F(UpgradeServerManagerTest, EveryAddAndDeleteEndsItsTransaction) {
    struct Case {
        const char* pszName;
        std::function<void()> operation;
    };
    std::string strAdded;
    const std::vector<Case> vecCases = {
        {"failed delete", [&] { EXPECT_FALSE(m_pManager->DeleteUpgradeServer("NO-SUCH-GUID")); }},
        {"add",
         [&] {
             ServerRef pServer = m_pManager->AddUpgradeServer("user", Address("10.0.0.1", 80), false);
             ASSERT_TRUE(pServer);
             strAdded = pServer->GetGUID();
         }},
        {"delete", [&] { EXPECT_TRUE(m_pManager->DeleteUpgradeServer(strAdded)); }},
    };
    Tamber::CUpgradeServerDBConn::SaveLocalUpgradeServerBeRemoved(true);
    Init();
    Peltrix::CSQLite3Conn reader;
    reader.Open(PluginDatabasePath(), false, "");
    bool bFlag = true;
    for (const Case& testCase : vecCases) {
        SCOPED_TRACE(testCase.pszName);
        testCase.operation();
        bFlag = !bFlag;
        Tamber::CUpgradeServerDBConn::SaveLocalUpgradeServerBeRemoved(bFlag);
        Peltrix::CSQLite3Recordset rs;
        reader.Execute("SELECT LocalUpgradeServerBeRemoved FROM Config", rs);
        ASSERT_FALSE(rs.IsEOF());
        EXPECT_EQ(rs.GetInt(0), bFlag ? 1 : 0);
    }
}

TEST_F(UpgradeServerManagerTest, UninitLetsNoQueuedEventReachAServer) {
    Init();
    ServerRef pServer = Servers()[0];
    CServerEventRecorder events;
    pServer->AddObserver(&events);
    ASSERT_TRUE(pServer->Connect());
    const int32_t iHandle = m_transport.LastHandle();
    Corvel::CWeakPtr<Tamber::CUpgradeServer> pWeak = pServer->GetMethodFactory().GetWeakPtr();
    pServer = nullptr;
    {
        CLoopBlocker blocker;
        m_transport.Establish(iHandle);  // the client's event is queued for the server
        m_pManager->Uninit();
        // The test gave up its own reference before the block, so once the manager lets go in
        // Uninit() the server is destroyed at once, even though an event for it is still queued.
        EXPECT_EQ(pWeak.get(), nullptr);
        EXPECT_TRUE(m_transport.IsDestroyed(iHandle));
    }
    // Both loops are run to the end so that a late delivery would have had its chance to show up
    // in the two checks below.
    ASSERT_TRUE(DrainNotifyLoop());
    ASSERT_TRUE(DrainWorkThread());
    EXPECT_TRUE(events.Events().empty());
    // An established connection normally sends a key request as its first frame. None may be sent
    // here, because the event never reached the server.
    EXPECT_EQ(m_transport.Frames(iHandle).size(), 0u);
}

// Uninit destroys a server on its own thread while the notification loop may be delivering
// one of the client's events: the server must have left its client's observers before its
// destruction begins.
TEST_F(UpgradeServerManagerTest, AnEventDeliveredWhileUninitDestroysAServerDoesNotReachIt) {
    Init();
    ServerRef pServer = Servers()[0];
    ASSERT_TRUE(pServer->Connect());
    const int32_t iHandle = m_transport.LastHandle();
    Corvel::CWeakPtr<Tamber::CUpgradeServer> pWeak = pServer->GetMethodFactory().GetWeakPtr();
    pServer = nullptr;
    CLogCapture logs;
    std::thread uninit;
    struct CJoin {
        std::thread& thread;
        ~CJoin() {
            if (thread.joinable()) {
                thread.join();
            }
        }
    } join{uninit};
    {
        // Holds the server's destructor at its first step (revoking its calls) until this use
        // ends, with the server still among its client's observers unless Uninit took it out.
        Corvel::CWeakPtr<Tamber::CUpgradeServer>::CScopedUse use(pWeak);
        ASSERT_NE(use.get(), nullptr);
        uninit = std::thread([&] { m_pManager->Uninit(); });
        ASSERT_TRUE(WaitUntil([&] { return pWeak.get() == nullptr; }));  // the destructor has begun
        m_transport.Text(iHandle, "<late/>");
        ASSERT_TRUE(DrainNotifyLoop());
        EXPECT_FALSE(logs.Contains(Level::kInfo, "mrb", "IWebSocketClientObserver::TextMsg"));
    }
    uninit.join();
    EXPECT_TRUE(m_transport.IsDestroyed(iHandle));
}

// A server that never answers its key request: the list's first poll would last a minute, so
// only the deletion or the stop ends it in time.
TEST_F(UpgradeServerManagerTest, AListWaitingForAKeyEndsAtOnceWhenItsServerIsDeletedOrTheManagerStops) {
    struct Case {
        const char* pszName;
        std::function<void(CUpgradeServerManager&, const std::string&)> end;
    };
    const std::vector<Case> vecCases = {
        {"deleted", [](CUpgradeServerManager& manager, const std::string& strGUID) {
             EXPECT_TRUE(manager.DeleteUpgradeServer(strGUID));
         }},
        {"un-initialised", [](CUpgradeServerManager& manager, const std::string&) { manager.Uninit(); }},
        {"waits ended", [](CUpgradeServerManager& manager, const std::string&) { manager.EndKeyWaits(); }},
    };
    for (const Case& testCase : vecCases) {
        SCOPED_TRACE(testCase.pszName);
        ASSERT_TRUE(DrainNotifyLoop());
        m_pManager->Uninit();
        ClearPluginDatabase();  // the deletion of the local server is remembered
        Init();
        ASSERT_EQ(Servers().size(), 1u);
        ServerRef pServer = Servers()[0];
        ASSERT_TRUE(pServer->Connect());
        const int32_t iHandle = m_transport.LastHandle();
        m_transport.Establish(iHandle);
        ASSERT_TRUE(m_transport.WaitForFrames(iHandle, 1));
        CKeyWaitPolls polls(60000);
        TamberTest::CLogCapture logs;
        ASSERT_TRUE(WorkThread().PostTask(new Tamber::details::CAddDevicesTask(pServer, MakeDevices(5))));
        ASSERT_TRUE(WaitUntil([&] { return polls.Asked().size() == 1; }));
        testCase.end(*m_pManager, pServer->GetGUID());
        ASSERT_TRUE(logs.WaitFor(Level::kError, "Tamber", "5 devices dropped", std::chrono::seconds(10)));
        ASSERT_TRUE(DrainWorkThread());
        EXPECT_EQ(polls.Asked().size(), 1u);
        EXPECT_EQ(m_transport.Frames(iHandle).size(), 1u);
    }
}

TEST_F(UpgradeServerManagerTest, ModifyChangesWhatDiffersAndWritesTheRow) {
    Init();
    ServerRef pOther = m_pManager->AddUpgradeServer("other", Address("10.0.0.2", 82), false);
    ServerRef pServer = Servers()[0]->GetGUID() == pOther->GetGUID() ? Servers()[1] : Servers()[0];
    ASSERT_TRUE(pServer->Connect());
    const std::string strGUID = pServer->GetGUID();

    struct Case {
        const char* pszName;
        std::string strName;
        orvanedesk::ServerInfo stInfo;
        bool bExpected;
        ErrorCode stError;
        std::vector<int32_t> vecTypes;
        Row stStored;  // the server's row afterwards
    };
    const std::vector<Case> vecCases = {
        {"nothing differs", "127.0.0.1", Address("127.0.0.1", 8090), true, Corvel::Error::kNoError, {},
         {strGUID, "127.0.0.1", "127.0.0.1", 8090, 1}},
        {"new name, used address", "renamed", Address("10.0.0.2", 82), false, Tamber::kErrorEndpointTaken, {},
         {strGUID, "127.0.0.1", "127.0.0.1", 8090, 1}},
        {"port only", "127.0.0.1", Address("127.0.0.1", 8091), true, Corvel::Error::kNoError, {Observer::AddressChanged},
         {strGUID, "127.0.0.1", "127.0.0.1", 8091, 1}},
        {"name only", "Ann's", Address("127.0.0.1", 8091), true, Corvel::Error::kNoError, {Observer::NameChanged},
         {strGUID, "Ann's", "127.0.0.1", 8091, 1}},
        {"both", "both", Address("10.0.0.5", 85), true, Corvel::Error::kNoError,
         {Observer::AddressChanged, Observer::NameChanged},
         {strGUID, "both", "10.0.0.5", 85, 1}},
    };
    for (const Case& testCase : vecCases) {
        SCOPED_TRACE(testCase.pszName);
        CServerEventRecorder events;
        pServer->AddObserver(&events);
        Corvel::Error::SetLastError(Corvel::Error::kNoError);
        EXPECT_EQ(pServer->Modify(testCase.strName, testCase.stInfo), testCase.bExpected);
        EXPECT_EQ(Corvel::Error::GetLastError(), testCase.stError);
        ASSERT_TRUE(DrainNotifyLoop());
        EXPECT_EQ(events.Types(), testCase.vecTypes);
        for (const Observer::Param& stParam : events.Events()) {
            if (stParam.iType == Observer::AddressChanged) {
                EXPECT_EQ(stParam.stServerInfo.strAddress, testCase.stInfo.strAddress);
                EXPECT_EQ(stParam.stServerInfo.usPort, testCase.stInfo.usPort);
            } else {
                EXPECT_EQ(stParam.strName, testCase.strName);
            }
        }
        pServer->RemoveObserverSync(&events);
        EXPECT_EQ(pServer->GetName(), testCase.stStored.strName);
        EXPECT_EQ(pServer->GetPort(), testCase.stStored.iPort);
        bool bFound = false;
        for (const Row& stRow : StoredRows()) {
            if (stRow.strGUID == strGUID) {
                bFound = true;
                EXPECT_EQ(stRow.strName, testCase.stStored.strName);
                EXPECT_EQ(stRow.strAddress, testCase.stStored.strAddress);
                EXPECT_EQ(stRow.iPort, testCase.stStored.iPort);
                EXPECT_EQ(stRow.iAutoAdded, 1);
            }
        }
        EXPECT_TRUE(bFound);
    }
    // The connection is left alone.
    EXPECT_EQ(m_transport.CreatedCount(), 1);
    EXPECT_FALSE(m_transport.IsDestroyed(m_transport.LastHandle()));

    ASSERT_TRUE(m_pManager->DeleteUpgradeServer(strGUID));
    EXPECT_FALSE(pServer->Modify("late", Address("10.0.0.7", 87)));
    EXPECT_EQ(Corvel::Error::GetLastError(), Tamber::kErrorDeletedOrOpen);
    EXPECT_FALSE(pServer->Connect());
    EXPECT_EQ(Corvel::Error::GetLastError(), Tamber::kErrorDeletedOrOpen);
}

// A modify whose row cannot be written changes nothing: the server keeps its name and
// endpoint, nobody is told of a change, and the file keeps its row.
TEST_F(UpgradeServerManagerTest, AModifyWhoseRowIsNotWrittenFailsAndChangesNothing) {
    Init();
    ServerRef pServer = Servers()[0];
    CServerEventRecorder events;
    pServer->AddObserver(&events);
    {
        CPluginDatabaseLock lock(CPluginDatabaseLock::kWrite);
        Corvel::Error::SetLastError(Corvel::Error::kNoError);
        EXPECT_FALSE(pServer->Modify("renamed", Address("10.0.0.5", 85)));
        EXPECT_EQ(Corvel::Error::GetLastError(), Tamber::kErrorDatabaseWrite);
    }
    ASSERT_TRUE(DrainNotifyLoop());
    EXPECT_TRUE(events.Events().empty());
    pServer->RemoveObserverSync(&events);
    EXPECT_EQ(pServer->GetName(), "127.0.0.1");
    EXPECT_EQ(pServer->GetAddress(), "127.0.0.1");
    EXPECT_EQ(pServer->GetPort(), 8090);
    const std::vector<Row> vecRows = StoredRows();
    ASSERT_EQ(vecRows.size(), 1u);
    EXPECT_EQ(vecRows[0].strName, "127.0.0.1");
    EXPECT_EQ(vecRows[0].iPort, 8090);
    // The same modify once the file is free.
    EXPECT_TRUE(pServer->Modify("renamed", Address("10.0.0.5", 85)));
    EXPECT_EQ(StoredRows()[0].strName, "renamed");
}

}  // namespace
}  // namespace TamberTest
