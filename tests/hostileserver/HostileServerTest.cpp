// The plug-in in process, on the real transport, against upgrade servers that misbehave: a
// server that stops reading, drops the link in the middle of a list, never answers the key
// request, sends key answers nobody asked for, or breaks the WebSocket rules.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "EngineTestSupport.h"
#include "HostTestSupport.h"
#include "HostileServer.h"
#include "Tamber.h"
#include "TestDatabase.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "logical/AddDevicesTask.h"
#include "logical/NetworkComm/WebSocket/WebSocketClientErrors.h"
#include "logical/UpgradeServer.h"
#include "logical/UpgradeServerManager.h"
#include "support/LogCapture.h"
#include "support/LoopBlocker.h"
#include "support/Wait.h"

namespace TamberTest {
namespace {

using Observer = orvanedesk::IAbstractUpgradeServerObserver;
using ServerRef = Tamber::CUpgradeServerManager::ServerRef;
using Clock = std::chrono::steady_clock;
using Level = Corvel::details::CLog::Level;

// A send that the peer does not take within this long counts as a lost connection.
constexpr std::chrono::seconds kSendDeadline(5);
// What the stalled cases allow beyond the deadline: the requests written into the socket
// buffers before the stall, the other server's small list, and tearing the engine down, all
// under a sanitizer. Far below the half minute that the stall cost without a deadline.
constexpr std::chrono::seconds kStallMargin(5);
// A shutdown that only has to end a wait for a key.
constexpr std::chrono::seconds kShutdownBound(1);
// The stalled and dropped servers read little into their own socket buffers, so the client's
// sends run into the stall after a few requests.
const QStringList kSmallSocketBuffers{"--socket-buffer", "16384"};
// 120 requests of 500 devices: far more than the socket buffers of both sides hold.
constexpr size_t kLongList = 60000;
constexpr size_t kDevicesPerRequest = 500;
// Making and sending the long list, under a sanitizer.
constexpr int kListTimeoutMs = 180000;
// Generating the key-exchange group, which the plug-in does at its start.
constexpr int kGroupTimeoutMs = 120000;

Tamber::CUpgradeServerManager& Manager() { return Corvel::CSingleton<Tamber::CUpgradeServerManager>::Instance(); }
Tamber::CPluginWorkThread& WorkThread() { return Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance(); }

std::chrono::milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

void PostDevices(const ServerRef& pServer, size_t nDevices) {
    ASSERT_TRUE(WorkThread().PostTask(new Tamber::details::CAddDevicesTask(pServer, MakeDevices(nDevices))));
}

size_t CountTypes(const CServerEventRecorder& events, int32_t iType) {
    const std::vector<int32_t> vecTypes = events.Types();
    return static_cast<size_t>(std::count(vecTypes.begin(), vecTypes.end(), iType));
}

// No line shows a login or data key: neither the element's content, nor a cipher text the
// server received, nor the plain password.
void ExpectNoCredentials(const std::vector<CLogCapture::Line>& vecLines, const QJsonArray& secrets) {
    const QRegularExpression element("<(UserName|Pwd|DataRandomKey)>([^<]*)");
    size_t nShown = 0;
    std::string strFirst;
    for (const CLogCapture::Line& line : vecLines) {
        bool bShown = line.strText.find(kDevicePassword) != std::string::npos;
        for (auto it = element.globalMatch(QString::fromStdString(line.strText)); it.hasNext();) {
            const QString strContent = it.next().captured(2);
            bShown = bShown || !(strContent.isEmpty() || strContent == "***");
        }
        for (const QJsonValue& secret : secrets) {
            bShown = bShown || line.strText.find(secret.toString().toStdString()) != std::string::npos;
        }
        if (bShown && nShown++ == 0) {
            strFirst = line.strText.substr(0, 600);
        }
    }
    EXPECT_EQ(nShown, 0u) << nShown << " of " << vecLines.size() << " log lines show a credential; the first: "
                          << strFirst;
}

// Within the bound, in milliseconds as the failure shows them.
void ExpectWithin(std::chrono::milliseconds elapsed, std::chrono::milliseconds bound, const char* pszWhat) {
    EXPECT_LE(elapsed.count(), bound.count()) << pszWhat << " took " << elapsed.count() << " ms";
    ::testing::Test::RecordProperty(std::string("ms of ") + pszWhat, static_cast<int>(elapsed.count()));
}

// The plug-in as the host runs it: Init with the host's configuration naming the local
// upgrade server's port, the servers connected as the reconnect timer connects them, device
// lists through the work thread, and Uninit at the end.
class HostileServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }

    // Each test starts as the plug-in's first start: the local server alone, on its port.
    void SetUp() override {
        std::error_code error;
        if (std::filesystem::exists(PluginDatabasePath(), error)) {
            ClearPluginDatabase();
        }
    }

    void TearDown() override {
        ShutDown();
        EXPECT_TRUE(DrainNotifyLoop());
    }

    // The plug-in started with its local upgrade server on that port; that server.
    ServerRef StartPlugin(uint16_t usLocalPort) {
        m_config.Set(usLocalPort, true);
        m_plugin.SetHostInterface2(&m_config);
        if (!m_plugin.Init()) {
            ADD_FAILURE() << "the plug-in did not initialise";
            return ServerRef();
        }
        m_bStarted = true;
        std::vector<ServerRef> vecServers;
        Manager().GetAllUpgradeServers(vecServers);
        if (vecServers.size() != 1) {
            ADD_FAILURE() << vecServers.size() << " servers after the first start";
            return ServerRef();
        }
        Follow(vecServers[0]);
        // The group is made first on the work thread; the key requests come after it.
        EXPECT_TRUE(WorkThread().WaitForIdle(kGroupTimeoutMs));
        return vecServers[0];
    }

    ServerRef AddServer(const std::string& strName, uint16_t usPort) {
        orvanedesk::ServerInfo stInfo;
        stInfo.strAddress = "127.0.0.1";
        stInfo.usPort = usPort;
        ServerRef pServer = Manager().AddUpgradeServer(strName, stInfo, false);
        if (pServer) {
            Follow(pServer);
        }
        return pServer;
    }

    // A server outside the manager, for the transport's failures.
    ServerRef MakeServer(const std::string& strGUID, uint16_t usPort) {
        orvanedesk::ServerInfo stInfo;
        stInfo.strAddress = "127.0.0.1";
        stInfo.usPort = usPort;
        ServerRef pServer(new Tamber::CUpgradeServer(strGUID, strGUID, stInfo, false, true));
        Follow(pServer);
        return pServer;
    }

    CServerEventRecorder& Events(const ServerRef& pServer) {
        for (Followed& followed : m_vecFollowed) {
            if (followed.pServer.get() == pServer.get()) {
                return *followed.pEvents;
            }
        }
        ADD_FAILURE() << "not followed: " << pServer->GetGUID();
        return *m_vecFollowed.front().pEvents;
    }

    // Connects as the reconnect timer does; true once the keys are agreed.
    bool ConnectAndAgree(const ServerRef& pServer) {
        return pServer->Connect() && Events(pServer).WaitForType(Observer::KeyExchanged);
    }

    // The host's shutdown: observers leave, references go, then Uninit. How long Uninit took.
    std::chrono::milliseconds ShutDown() {
        for (Followed& followed : m_vecFollowed) {
            followed.pServer->RemoveObserverSync(followed.pEvents.get());
        }
        m_vecFollowed.clear();
        if (!m_bStarted) {
            return std::chrono::milliseconds(0);
        }
        m_bStarted = false;
        const Clock::time_point start = Clock::now();
        m_plugin.Uninit();
        return Since(start);
    }

    CTestHostConfig m_config;
    Tamber::CTamber m_plugin;
    bool m_bStarted = false;

private:
    void Follow(const ServerRef& pServer) {
        m_vecFollowed.push_back(Followed{pServer, std::make_unique<CServerEventRecorder>()});
        pServer->AddObserver(m_vecFollowed.back().pEvents.get());
    }

    struct Followed {
        ServerRef pServer;
        std::unique_ptr<CServerEventRecorder> pEvents;
    };
    std::vector<Followed> m_vecFollowed;
};

// The device list waits for a key that never comes; quitting does not wait for the rest of it.
TEST_F(HostileServerTest, ShutdownEndsTheWaitForAKeyAtOnce) {
    CHostileServer server;
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.Ok({{"cmd", "behave"}, {"answerKeys", false}}));
    ServerRef pServer = StartPlugin(server.GetPort());
    ASSERT_TRUE(pServer);
    {
        // The list goes first, so the connection's key request is sent from inside its wait.
        CLoopBlocker blocker(WorkThread());
        PostDevices(pServer, 10);
        ASSERT_TRUE(pServer->Connect());
        ASSERT_TRUE(Events(pServer).WaitForType(Observer::Connected));
    }
    ASSERT_TRUE(server.Wait({{"keyRequests", 1}}));
    pServer = nullptr;

    ExpectWithin(ShutDown(), kShutdownBound, "the shutdown");
    EXPECT_EQ(server.Count("addRequests"), 0);
}

// One stalled server delays another server's list by the send deadline at most.
TEST_F(HostileServerTest, AStalledServerDelaysAnotherServersListByTheSendDeadlineAtMost) {
    CHostileServer stalled(kSmallSocketBuffers);
    CHostileServer other;
    ASSERT_TRUE(stalled.Start());
    ASSERT_TRUE(other.Start());
    ASSERT_TRUE(stalled.Ok({{"cmd", "behave"}, {"stallAfterAdds", 1}}));
    ServerRef pStalled = StartPlugin(stalled.GetPort());
    ASSERT_TRUE(pStalled);
    ServerRef pOther = AddServer("other", other.GetPort());
    ASSERT_TRUE(pOther);
    ASSERT_TRUE(ConnectAndAgree(pStalled));
    ASSERT_TRUE(ConnectAndAgree(pOther));

    PostDevices(pStalled, kLongList);
    PostDevices(pOther, 5);
    // The stalled server has read the first request of the list and reads nothing more.
    ASSERT_TRUE(stalled.Wait({{"stalled", 1}}, kListTimeoutMs / 1000));
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(other.Wait({{"devices", 5}}, 180));
    ExpectWithin(Since(start), kSendDeadline + kStallMargin, "the other server's list after the stall");
    for (const QJsonValue& device : other.Report().value("devices").toArray()) {
        EXPECT_EQ(device.toObject().value("user").toString().toStdString(), kDeviceUser);
    }
    EXPECT_EQ(stalled.Count("addRequests"), 1);
}

// A stalled send holds the shutdown no longer than its deadline.
TEST_F(HostileServerTest, ShutdownDuringAStalledSendEndsWithinTheSendDeadline) {
    CHostileServer stalled(kSmallSocketBuffers);
    ASSERT_TRUE(stalled.Start());
    ASSERT_TRUE(stalled.Ok({{"cmd", "behave"}, {"stallAfterAdds", 1}}));
    ServerRef pStalled = StartPlugin(stalled.GetPort());
    ASSERT_TRUE(pStalled);
    ASSERT_TRUE(ConnectAndAgree(pStalled));
    PostDevices(pStalled, kLongList);
    ASSERT_TRUE(stalled.Wait({{"stalled", 1}}, kListTimeoutMs / 1000));
    pStalled = nullptr;

    ExpectWithin(ShutDown(), kSendDeadline + kStallMargin, "the shutdown");
}

// The link goes in the middle of a list: the rest of it is dropped with one Error that counts
// it, and no log line shows a login or the data key.
TEST_F(HostileServerTest, ALinkLostDuringAListDropsTheRestWithOneErrorAndShowsNoCredential) {
    CHostileServer server(kSmallSocketBuffers);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.Ok({{"cmd", "behave"}, {"dropAfterAdds", 1}}));
    ServerRef pServer = StartPlugin(server.GetPort());
    ASSERT_TRUE(pServer);
    ASSERT_TRUE(ConnectAndAgree(pServer));

    CLogCapture logs;
    PostDevices(pServer, kLongList);
    ASSERT_TRUE(server.Wait({{"dropped", 1}}, kListTimeoutMs / 1000));
    ASSERT_TRUE(WorkThread().WaitForIdle(kListTimeoutMs));

    EXPECT_EQ(logs.Count(Level::kError, "Tamber", "devices dropped."), 1u);
    const QJsonObject report = server.Report();
    const QRegularExpression dropped("(\\d+) devices dropped\\.");
    for (const CLogCapture::Line& line : logs.Lines()) {
        const QRegularExpressionMatch match = dropped.match(QString::fromStdString(line.strText));
        if (line.eLevel != Level::kError || !match.hasMatch()) {
            continue;
        }
        EXPECT_NE(line.strText.find(pServer->GetGUID()), std::string::npos) << line.strText;
        // Whole requests are lost: the one that failed and every one after it.
        const size_t nDropped = match.captured(1).toULongLong();
        const size_t nReceived = static_cast<size_t>(report.value("counts").toObject().value("devices").toInt());
        EXPECT_GT(nDropped, 0u) << line.strText;
        EXPECT_EQ(nDropped % kDevicesPerRequest, 0u) << line.strText;
        EXPECT_LE(nDropped, kLongList - nReceived) << line.strText;
    }
    ASSERT_FALSE(report.value("secrets").toArray().isEmpty());
    ExpectNoCredentials(logs.Lines(), report.value("secrets").toArray());
}

// A key answer is taken only while the connection's key request waits for one: one before any
// request and one after the agreement are both ignored, and the first agreed key stays.
TEST_F(HostileServerTest, KeyAnswersNobodyAskedForAreIgnored) {
    CHostileServer server;
    ASSERT_TRUE(server.Start());
    ServerRef pServer = StartPlugin(server.GetPort());
    ASSERT_TRUE(pServer);
    CServerEventRecorder& events = Events(pServer);
    CLogCapture logs;
    // A post after each forged answer: once its notification is in, the answer was handled.
    const auto sendAndSettle = [&](size_t nPosts) {
        ASSERT_TRUE(server.Ok({{"cmd", "send_key_answer"}}));
        QJsonObject state{{"Guid", "SETTLE"}, {"Progress", 1}};
        ASSERT_TRUE(server.Ok({{"cmd", "post_update_status"}, {"records", QJsonArray{state}}}));
        ASSERT_TRUE(events.WaitForType(Observer::DevUpdateStates, nPosts));
    };
    {
        // The connection's key request cannot go out yet.
        CLoopBlocker blocker(WorkThread());
        ASSERT_TRUE(pServer->Connect());
        ASSERT_TRUE(events.WaitForType(Observer::Connected));
        ASSERT_NO_FATAL_FAILURE(sendAndSettle(1));
        EXPECT_EQ(logs.Count(Level::kWarn, "Tamber", "unsolicited key answer"), 1u);
        EXPECT_EQ(CountTypes(events, Observer::KeyExchanged), 0u);
    }
    ASSERT_TRUE(events.WaitForType(Observer::KeyExchanged));
    ASSERT_NO_FATAL_FAILURE(sendAndSettle(2));
    EXPECT_EQ(logs.Count(Level::kWarn, "Tamber", "unsolicited key answer"), 2u);
    EXPECT_EQ(CountTypes(events, Observer::KeyExchanged), 1u);

    PostDevices(pServer, 3);
    ASSERT_TRUE(server.Wait({{"devices", 3}}));
    for (const QJsonValue& value : server.Report().value("devices").toArray()) {
        const QJsonObject device = value.toObject();
        EXPECT_EQ(device.value("agreement").toString().toStdString(), "agreed") << "sent under a forged key";
        EXPECT_EQ(device.value("user").toString().toStdString(), kDeviceUser);
        EXPECT_EQ(device.value("password").toString().toStdString(), kDevicePassword);
    }
}

// Each way a server can break the WebSocket rules ends as a failed connection with the events
// and last error as before, and one Warn line of the client's module naming the step.
TEST_F(HostileServerTest, TransportFailuresAreLoggedOnceWithTheirStep) {
    struct Case {
        const char* pszWhat;
        QStringList listOptions;
        const char* pszFrame;  // written raw once the connection is up; null: none
        const char* pszStep;
    };
    const Case cases[] = {
        {"an HTTP server", {"--handshake", "http"}, nullptr, "handshake"},
        {"a wrong accept key", {"--handshake", "bad-accept"}, nullptr, "handshake"},
        {"a text that is not UTF-8", {}, "8102fffe", "read"},
        {"a frame over the size limit", {}, "817f0000000004000001", "read"},
        {"a masked frame from the server", {}, "81810102030441", "read"},
        {"a reserved opcode", {}, "8300", "read"},
    };
    ASSERT_TRUE(StartPlugin(FreeLoopbackPort()));
    int iCase = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CHostileServer server(c.listOptions);
        ASSERT_TRUE(server.Start());
        ServerRef pServer = MakeServer("FAILING-" + std::to_string(++iCase), server.GetPort());
        CServerEventRecorder& events = Events(pServer);
        CLogCapture logs;
        ASSERT_TRUE(pServer->Connect());
        if (c.pszFrame != nullptr) {
            ASSERT_TRUE(events.WaitForType(Observer::Connected));
            ASSERT_TRUE(server.Wait({{"connections", 1}}));
            ASSERT_TRUE(server.Ok({{"cmd", "send_raw"}, {"hex", c.pszFrame}}));
        }
        ASSERT_TRUE(events.WaitForType(Observer::ConnectFailed));
        EXPECT_EQ(pServer->GetConnectError(), Tamber::kErrorNotConnected);
        EXPECT_TRUE(logs.WaitFor(Level::kWarn, "mrb", c.pszStep));
        // Before the transport's next attempt, three seconds on.
        pServer->Disconnect();
        EXPECT_EQ(logs.Count(Level::kWarn, "mrb", c.pszStep), 1u);
        if (c.pszFrame == nullptr) {
            EXPECT_EQ(server.Count("httpRequests"), 1);
        }
    }
}

}  // namespace
}  // namespace TamberTest
