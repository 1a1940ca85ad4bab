#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HostEngineTest.h"
#include "support/FailNothrowNew.h"
#include "support/LoopBlocker.h"
#include "support/Wait.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "host/UpgradeServerDelegate.h"

namespace {

using Corvel::Error::ErrorCode;
using orvanedesk::IAbstractUpgradeServer;
using Level = TamberTest::CLogCapture::Level;

orvanedesk::ServerInfo Endpoint(const std::string& strAddress, uint16_t usPort) {
    orvanedesk::ServerInfo stInfo;
    stInfo.strAddress = strAddress;
    stInfo.usPort = usPort;
    return stInfo;
}

Tamber::CPluginWorkThread& WorkThread() { return Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance(); }

class UpgradeServerDelegateTest : public TamberTest::CHostEngineTest {
protected:
    // The base set-up comes first because it creates the local server that the delegate wraps.
    void SetUp() override {
        CHostEngineTest::SetUp();
        m_pServer = LocalServer();
        ASSERT_TRUE(m_pServer);
        m_pDelegate.reset(new Tamber::CUpgradeServerDelegate(m_pServer));
    }
    // The delegate and the server reference are let go before the base class uninitialises the
    // manager.
    void TearDown() override {
        m_pDelegate.reset();
        m_pServer = nullptr;
        CHostEngineTest::TearDown();
    }

    ServerRef m_pServer;
    std::unique_ptr<IAbstractUpgradeServer> m_pDelegate;
};

TEST_F(UpgradeServerDelegateTest, ReadsAnswerFromTheServer) {
    const uint16_t usPort = m_config.GetLocalUpgradeServerPort();
    EXPECT_EQ(m_pDelegate->GetGUID(), m_pServer->GetGUID());
    EXPECT_EQ(m_pDelegate->GetName(), "127.0.0.1");
    EXPECT_EQ(m_pDelegate->GetAddress(), "127.0.0.1");
    EXPECT_EQ(m_pDelegate->GetPort(), usPort);
    EXPECT_FALSE(m_pDelegate->IsConnected());
    EXPECT_EQ(m_pDelegate->IsKeyExchanged(), m_pServer->IsKeyExchanged());
    EXPECT_EQ(m_pDelegate->GetConnectError(), m_pServer->GetConnectError());
    const orvanedesk::UpgradeServerInfo stInfo = m_pDelegate->GetInfo();
    EXPECT_EQ(stInfo.strGUID, m_pServer->GetGUID());
    EXPECT_EQ(stInfo.usPort, usPort);
    EXPECT_EQ(static_cast<Tamber::CUpgradeServerDelegate*>(m_pDelegate.get())->GetPluginName(), "Tamber");

    // The change is made on the server after the delegate was built, so values copied at
    // construction would show up here as the old ones.
    ASSERT_TRUE(m_pServer->Modify("renamed", Endpoint("::1", 8080)));
    EXPECT_EQ(m_pDelegate->GetName(), "renamed");
    EXPECT_EQ(m_pDelegate->GetAddress(), "::1");
    EXPECT_EQ(m_pDelegate->GetPort(), 8080);
}

TEST_F(UpgradeServerDelegateTest, ObserversHearTheServerUntilRemoved) {
    TamberTest::CRecordingServerObserver observer;
    EXPECT_FALSE(m_pDelegate->AddObserver(nullptr));
    EXPECT_FALSE(m_pDelegate->RemoveObserver(nullptr));
    ASSERT_TRUE(m_pDelegate->AddObserver(&observer));

    // Address and port are passed unchanged, so the rename is the only difference and exactly one
    // notification is due.
    ASSERT_TRUE(m_pServer->Modify("renamed", Endpoint("127.0.0.1", m_pServer->GetPort())));
    ASSERT_TRUE(TamberTest::DrainNotifyLoop());
    const auto vecReceived = observer.Received();
    ASSERT_EQ(vecReceived.size(), 1u);
    EXPECT_EQ(vecReceived[0].iType, orvanedesk::IAbstractUpgradeServerObserver::NameChanged);
    EXPECT_EQ(vecReceived[0].strGUID, m_pServer->GetGUID());
    EXPECT_EQ(vecReceived[0].strName, "renamed");

    ASSERT_TRUE(m_pDelegate->RemoveObserverSync(&observer));
    // With the observer still registered, this rename would make the count 2.
    ASSERT_TRUE(m_pServer->Modify("again", Endpoint("127.0.0.1", m_pServer->GetPort())));
    ASSERT_TRUE(TamberTest::DrainNotifyLoop());
    EXPECT_EQ(observer.Received().size(), 1u);
}

// What each device operation does on the work thread, for a server without connection, shows
// in the log.
struct DeviceOperation {
    // Names the operation in the trace of a failed check.
    const char* pszLabel;
    std::function<bool(IAbstractUpgradeServer&)> call;
    // The log module differs: AddDevices reports under "Tamber", the other two under "mrb".
    const char* pszModule;
    // Text of the error that shows the operation has run. For AddDevices it holds the number of
    // devices, so its list must keep exactly one; the others are recognised by the GUID they pass.
    const char* pszLogText;
};

// The lambdas capture stDevice and stOrder by value because both locals are gone when the returned
// operations are called.
std::vector<DeviceOperation> DeviceOperations() {
    orvanedesk::AddDeviceParam stDevice;
    stDevice.strGUID = "{device-add}";
    stDevice.stLoginInfo.strAddress = "192.0.2.1";
    orvanedesk::DevUpdateParam stOrder;
    stOrder.strGUID = "{device-order}";
    return {
        {"AddDevices", [=](IAbstractUpgradeServer& server) { return server.AddDevices({stDevice}); }, "Tamber",
         "1 devices dropped"},
        {"DelDevices", [](IAbstractUpgradeServer& server) { return server.DelDevices({"{device-del}"}); }, "mrb",
         "{device-del}"},
        {"UpgradeDevices", [=](IAbstractUpgradeServer& server) { return server.UpgradeDevices({stOrder}); }, "mrb",
         "{device-order}"},
    };
}

TEST_F(UpgradeServerDelegateTest, DeviceOperationsArePostedToTheWorkThreadAndReturnAtOnce) {
    for (const DeviceOperation& operation : DeviceOperations()) {
        SCOPED_TRACE(operation.pszLabel);
        // Removes the entries of the previous operation, so that a match can only come from this
        // one.
        m_logs.Clear();
        // Holds the work thread until Open. Without it the thread could log the error before the
        // first check, and a correctly posted operation would look as if it had run on the
        // caller's thread.
        TamberTest::CLoopBlocker gate(WorkThread());
        EXPECT_TRUE(operation.call(*m_pDelegate));
        // Nothing ran on the caller's thread.
        EXPECT_FALSE(m_logs.Contains(Level::kError, operation.pszModule, operation.pszLogText));
        gate.Open();
        EXPECT_TRUE(m_logs.WaitFor(Level::kError, operation.pszModule, operation.pszLogText));
    }
}

TEST_F(UpgradeServerDelegateTest, DeviceOperationsReportWhetherTheyWerePosted) {
    // An empty list is accepted too while the thread runs. The same call returns false once the
    // thread is stopped, so the result depends on the posting and not on the content.
    EXPECT_TRUE(m_pDelegate->AddDevices({}));
    WorkThread().Stop();
    for (const DeviceOperation& operation : DeviceOperations()) {
        SCOPED_TRACE(operation.pszLabel);
        EXPECT_FALSE(operation.call(*m_pDelegate));
    }
    EXPECT_FALSE(m_pDelegate->AddDevices({}));
    // Leaves the thread running, as SetUp did, for the tear-down.
    ASSERT_TRUE(WorkThread().Start());
}

TEST_F(UpgradeServerDelegateTest, ADeviceTaskThatCannotBeMadeIsNotPosted) {
    for (const DeviceOperation& operation : DeviceOperations()) {
        SCOPED_TRACE(operation.pszLabel);
        m_logs.Clear();
        {
            TamberTest::CFailNothrowNew failing;
            EXPECT_FALSE(operation.call(*m_pDelegate));
            EXPECT_TRUE(failing.Failed());
        }
        ASSERT_TRUE(WorkThread().WaitForIdle(20000));
        EXPECT_FALSE(m_logs.Contains(Level::kError, operation.pszModule, operation.pszLogText));
    }
}

TEST_F(UpgradeServerDelegateTest, AnObjectOfADeletedServerKeepsItsValuesAndItsOperationsDoNothing) {
    const std::string strGUID = m_pServer->GetGUID();
    const uint16_t usPort = m_pServer->GetPort();
    // The test drops its own reference so that it doesn't keep the deleted server alive itself.
    m_pServer = nullptr;
    ASSERT_TRUE(Manager().DeleteUpgradeServer(strGUID));
    ASSERT_TRUE(TamberTest::DrainNotifyLoop());

    EXPECT_EQ(m_pDelegate->GetGUID(), strGUID);
    EXPECT_EQ(m_pDelegate->GetName(), "127.0.0.1");
    EXPECT_EQ(m_pDelegate->GetAddress(), "127.0.0.1");
    EXPECT_EQ(m_pDelegate->GetPort(), usPort);
    for (const DeviceOperation& operation : DeviceOperations()) {
        SCOPED_TRACE(operation.pszLabel);
        // True only says that the operation was queued, which still works without the server.
        EXPECT_TRUE(operation.call(*m_pDelegate));
    }
    // The counts below mean something only after the queued work has run. For an existing server
    // without connection the same three operations log errors, so zero errors shows that they
    // ended without touching a server.
    ASSERT_TRUE(WorkThread().WaitForIdle(20000));
    EXPECT_EQ(m_logs.Count(Level::kError, "Tamber"), 0u);
    EXPECT_EQ(m_logs.Count(Level::kError, "mrb"), 0u);
}

// Host threads read while the GUI thread modifies: every read is one whole value. Each read
// has a thread of its own, so no other read's lock orders it against Modify and a read that
// takes no lock shows as a race under ThreadSanitizer.
TEST_F(UpgradeServerDelegateTest, ReadsDuringModifySeeWholeValues) {
    const orvanedesk::ServerInfo stA = Endpoint("127.0.0.1", m_pServer->GetPort());
    const orvanedesk::ServerInfo stB = Endpoint("0000:0000:0000:0000:0000:0000:0000:0001", 65001);
    // Texts are copied inside the standard library, which ThreadSanitizer does not see: one
    // short and one long value of each, so a torn copy reads as neither.
    const std::string strNameA = "name-a";
    const std::string strNameB = "a name longer than a short string";
    const auto isName = [&](const std::string& strName) {
        return strName == strNameA || strName == strNameB || strName == "127.0.0.1";
    };
    const auto isAddress = [&](const std::string& strAddress) {
        return strAddress == stA.strAddress || strAddress == stB.strAddress;
    };
    const auto isPort = [&](uint16_t usPort) { return usPort == stA.usPort || usPort == stB.usPort; };
    const std::vector<std::function<bool()>> vecReads = {
        [&] { return isName(m_pDelegate->GetName()); },
        [&] { return isAddress(m_pDelegate->GetAddress()); },
        [&] { return isPort(m_pDelegate->GetPort()); },
        [&] {
            const orvanedesk::UpgradeServerInfo stInfo = m_pDelegate->GetInfo();
            return isName(stInfo.strName) && isAddress(stInfo.strAddress) && isPort(stInfo.usPort);
        },
    };
    std::atomic<bool> bStop(false);
    std::atomic<size_t> uReading(0);
    std::atomic<int> iBadReads(0);
    std::vector<std::thread> vecReaders;
    for (const std::function<bool()>& read : vecReads) {
        vecReaders.emplace_back([&] {
            bool bFirst = true;
            while (!bStop.load()) {
                if (!read()) {
                    ++iBadReads;
                }
                if (bFirst) {
                    bFirst = false;
                    ++uReading;
                }
            }
        });
    }
    // The readers are joined before any assertion ends the test.
    const bool bAllReading = TamberTest::WaitUntil([&] { return uReading.load() == vecReads.size(); });
    int iFailedModifies = 0;
    for (int i = 0; bAllReading && i < 60; ++i) {
        const bool bA = i % 2 == 0;
        if (!m_pServer->Modify(bA ? strNameA : strNameB, bA ? stB : stA)) {
            ++iFailedModifies;
        }
    }
    bStop.store(true);
    for (std::thread& reader : vecReaders) {
        reader.join();
    }
    ASSERT_TRUE(bAllReading);
    EXPECT_EQ(iFailedModifies, 0);
    EXPECT_EQ(iBadReads.load(), 0);
}

}  // namespace
