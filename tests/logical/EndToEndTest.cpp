// The engine over loopback against the reference upgrade server, which implements the server
// side of the protocol on its own and reports every deviation from the wire rules.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <map>
#include <memory>

#include "EngineTestSupport.h"
#include "ReferenceServer.h"
#include "TestDatabase.h"
#include "corvel/CodePage.h"
#include "corvel/Error.h"
#include "foundation/PluginContext.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "logical/AddDevicesTask.h"
#include "logical/DatabaseSession/UpgradeServerDBConn.h"
#include "logical/DelDevicesTask.h"
#include "logical/NetworkComm/WebSocket/WebSocketClientErrors.h"
#include "logical/UpgradeDevicesTask.h"
#include "logical/UpgradeServer.h"
#include "logical/UpgradeServerManager.h"
#include "support/Wait.h"

namespace TamberTest {
namespace {

using Observer = orvanedesk::IAbstractUpgradeServerObserver;
using ServerRef = Corvel::CScopedRefPtr<Tamber::CUpgradeServer>;

// One work thread for the whole process. The fixture starts it before a test and stops it
// afterwards, so no test finds tasks of the one before.
Corvel::CMessageLoopBase& WorkThread() { return Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance(); }

orvanedesk::ServerInfo Loopback(uint16_t usPort) {
    orvanedesk::ServerInfo stInfo;
    stInfo.strAddress = "127.0.0.1";
    stInfo.usPort = usPort;
    return stInfo;
}

// Devices whose logins differ from one to the next, some outside ASCII.
std::vector<orvanedesk::AddDeviceParam> MakeDistinctDevices(size_t nDevices, const std::string& strPrefix) {
    std::vector<orvanedesk::AddDeviceParam> vecDevices = MakeDevices(nDevices);
    for (size_t i = 0; i < nDevices; ++i) {
        vecDevices[i].strGUID = strPrefix + "-DEV-" + std::to_string(i);
        vecDevices[i].stLoginInfo.strUserName = "user-" + std::to_string(i);
        // Every third password has a two-byte UTF-8 character: device 0 gets "p\xC3\xA4ss-0", 1
        // gets "pw7", 2 gets "pw14" and 3 again one outside ASCII. A password that reached the
        // wrong device would therefore be noticed.
        vecDevices[i].stLoginInfo.strPassword = i % 3 == 0 ? "p\xC3\xA4ss-" + std::to_string(i) : "pw" + std::to_string(i * 7);
    }
    return vecDevices;
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureDHGroup(1024);
        // When this or the next step fails, the test body is skipped but TearDown still runs, so
        // it has to cope with an empty server list.
        ASSERT_TRUE(WorkThread().Start());
        ASSERT_TRUE(m_reference.Start());
    }

    void TearDown() override {
        for (ServerRef& pServer : m_vecServers) {
            pServer->RemoveObserverSync(&m_events);
        }
        m_vecServers.clear();
        EXPECT_TRUE(WorkThread().WaitForIdle(static_cast<int>(kDefaultTimeout.count())));
        WorkThread().Stop();
        EXPECT_TRUE(DrainNotifyLoop());
    }

    ServerRef MakeServer(uint16_t usPort, const std::string& strGUID = "E2E-SERVER") {
        ServerRef pServer(new Tamber::CUpgradeServer(strGUID, "reference", Loopback(usPort), false, true));
        // Observed before the caller can connect, so no early event is missed. The entry in
        // m_vecServers lets TearDown remove the observer even when an ASSERT ends the test early.
        pServer->AddObserver(&m_events);
        m_vecServers.push_back(pServer);
        return pServer;
    }

    // Turns {{"devices", 3}} into the JSON object {"devices": 3} for WaitCounts.
    static QJsonObject Until(std::initializer_list<std::pair<const char*, int>> counts) {
        QJsonObject until;
        for (const auto& count : counts) {
            until.insert(count.first, count.second);
        }
        return until;
    }

    void ExpectNoDeviations(CReferenceServer& reference) {
        const QJsonArray deviations = reference.Report().value("deviations").toArray();
        EXPECT_TRUE(deviations.isEmpty()) << QJsonDocument(deviations).toJson().toStdString();
    }

    // Every device the server decrypted, by GUID: user and password.
    static std::map<std::string, std::pair<std::string, std::string>> ReceivedLogins(CReferenceServer& reference) {
        std::map<std::string, std::pair<std::string, std::string>> mapLogins;
        for (const QJsonValue& device : reference.Report().value("devices").toArray()) {
            const QJsonObject entry = device.toObject();
            // Keyed by GUID, so a device received twice leaves one entry, the later one. The map
            // shows missing or mixed-up logins; repeats have to be noticed by the server's counts.
            mapLogins[entry.value("guid").toString().toStdString()] = {entry.value("user").toString().toStdString(),
                                                                       entry.value("password").toString().toStdString()};
        }
        return mapLogins;
    }

    static void ExpectLoginsReceived(CReferenceServer& reference, const std::vector<orvanedesk::AddDeviceParam>& vecDevices) {
        const auto mapLogins = ReceivedLogins(reference);
        // The sizes must agree, so the list passed in has to be everything this server has
        // received so far. A failing ASSERT here returns from this helper only, and the calling
        // test goes on.
        ASSERT_EQ(mapLogins.size(), vecDevices.size());
        for (const orvanedesk::AddDeviceParam& stDevice : vecDevices) {
            auto it = mapLogins.find(stDevice.strGUID);
            ASSERT_NE(it, mapLogins.end()) << stDevice.strGUID;
            EXPECT_EQ(it->second.first, stDevice.stLoginInfo.strUserName);
            EXPECT_EQ(it->second.second, stDevice.stLoginInfo.strPassword);
        }
    }

    // Members are destroyed in reverse order: the server references go before the recorder they
    // report to, and the reference server goes last.
    CReferenceServer m_reference;
    CServerEventRecorder m_events;
    std::vector<ServerRef> m_vecServers;
};

TEST_F(EndToEndTest, DevicesDeletionsOrdersAndPostsTravelBothWays) {
    ServerRef pServer = MakeServer(m_reference.GetPort());
    ASSERT_TRUE(pServer->Connect());
    // Logins are sent only under agreed keys, so the tests wait for the exchange, not just for the
    // connection, before they post devices.
    ASSERT_TRUE(m_events.WaitForType(Observer::KeyExchanged));
    EXPECT_TRUE(pServer->IsConnected());

    // More than two requests' worth: 1201 devices are expected in three requests, and 501 in two
    // in the test with two servers. Both fit a list cut at 500, as 500 + 500 + 201 and 500 + 1.
    const std::vector<orvanedesk::AddDeviceParam> vecDevices = MakeDistinctDevices(1201, "HAPPY");
    ASSERT_TRUE(WorkThread().PostTask(new Tamber::details::CAddDevicesTask(pServer, vecDevices)));
    std::vector<orvanedesk::DevUpdateParam> vecOrders(150);
    for (size_t i = 0; i < vecOrders.size(); ++i) {
        vecOrders[i].strGUID = "HAPPY-DEV-" + std::to_string(i);
        vecOrders[i].strName = "camera " + std::to_string(i);
        vecOrders[i].strUpdatePackageName = "fw.bin";
        vecOrders[i].strUpdatePackagePath = "/packages/fw-" + std::to_string(i) + ".bin";
        // Alternates between 0 and 1, so that the last order, 149, carries a 1 that cannot be
        // mistaken for a default.
        vecOrders[i].iStateFeedBack = static_cast<int32_t>(i % 2);
    }
    // "GONE" was never added, yet the server is to count three deletions: GUIDs are passed on
    // without a check against the devices sent. Orders for the two deleted devices go out as well,
    // so all 150 are expected.
    ASSERT_TRUE(WorkThread().PostTask(
        new Tamber::details::CDelDevicesTask(pServer, std::vector<std::string>({"HAPPY-DEV-1", "HAPPY-DEV-2", "GONE"}))));
    ASSERT_TRUE(WorkThread().PostTask(new Tamber::details::CUpgradeDevicesTask(pServer, vecOrders)));
    // Posting only queues the work. The report may be read once these counts are reached, not
    // before.
    ASSERT_TRUE(m_reference.WaitCounts(
        Until({{"addRequests", 3}, {"devices", 1201}, {"delRequests", 1}, {"deletions", 3}, {"orderRequests", 2}, {"orders", 150}})));
    ExpectLoginsReceived(m_reference, vecDevices);
    const QJsonArray orders = m_reference.Report().value("orders").toArray();
    ASSERT_EQ(orders.size(), 150);
    // The last order travels in the second of the two requests, so finding it at index 149 shows
    // that the order of the list holds across requests.
    EXPECT_EQ(orders[149].toObject().value("packagePath").toString().toStdString(), "/packages/fw-149.bin");
    EXPECT_EQ(orders[149].toObject().value("stateFeedBack").toInt(), 1);

    QJsonObject info{{"Guid", "HAPPY-DEV-7"}, {"Name", "camera 7"}, {"UpdatePackageVersion", "2.0"},
                     {"History", QJsonObject{{"Language", 2}, {"FirmwareVersion", "1.9"}}}};
    ASSERT_TRUE(m_reference.Command({{"cmd", "post_need_update"}, {"records", QJsonArray{info}}}).value("ok").toBool());
    QJsonObject state{{"Guid", "HAPPY-DEV-7"}, {"Progress", 40}, {"State", 1}};
    ASSERT_TRUE(m_reference.Command({{"cmd", "post_update_status"}, {"records", QJsonArray{state}}}).value("ok").toBool());
    // The status was posted after the update record, so once it has arrived the record's event is
    // expected to be there too.
    ASSERT_TRUE(m_events.WaitForType(Observer::DevUpdateStates));
    // The loop checks contents but would pass if an event were missing. The comparison of the
    // types after it closes that gap: four events, each once and in this order.
    for (const Observer::Param& stParam : m_events.Events()) {
        if (stParam.iType == Observer::DevUpdateInfos) {
            ASSERT_EQ(stParam.vecUpdateInfo.size(), 1u);
            EXPECT_EQ(stParam.vecUpdateInfo[0].strGUID, "HAPPY-DEV-7");
            EXPECT_EQ(stParam.vecUpdateInfo[0].strUpdatePackageVersion, "2.0");
            EXPECT_EQ(stParam.vecUpdateInfo[0].stHistory.iLanguage, 2);
            EXPECT_EQ(stParam.vecUpdateInfo[0].stHistory.strFirmwareVersion, "1.9");
        } else if (stParam.iType == Observer::DevUpdateStates) {
            ASSERT_EQ(stParam.vecUpdateState.size(), 1u);
            EXPECT_EQ(stParam.vecUpdateState[0].iProgress, 40);
            EXPECT_EQ(stParam.vecUpdateState[0].iState, 1);
        }
    }
    EXPECT_EQ(m_events.Types(), std::vector<int32_t>({Observer::Connected, Observer::KeyExchanged,
                                                      Observer::DevUpdateInfos, Observer::DevUpdateStates}));
    ExpectNoDeviations(m_reference);
}

TEST_F(EndToEndTest, RefusedExchangeSendsNoLogin) {
    // Arranged before connecting, because the key request follows the connection without any
    // further call from the test.
    ASSERT_TRUE(m_reference.Command({{"cmd", "refuse_next_key_exchange"}}).value("ok").toBool());
    ServerRef pServer = MakeServer(m_reference.GetPort());
    ASSERT_TRUE(pServer->Connect());
    ASSERT_TRUE(m_events.WaitForType(Observer::KeyExchangeRefused));
    EXPECT_FALSE(pServer->IsKeyExchanged());
    ASSERT_TRUE(WorkThread().PostTask(new Tamber::details::CAddDevicesTask(pServer, MakeDistinctDevices(5, "REFUSED"))));
    // There is no event to wait for when nothing is sent. An idle work thread means that the task
    // has run, so the counts below show its result and not just an early look.
    ASSERT_TRUE(WorkThread().WaitForIdle(static_cast<int>(kDefaultTimeout.count())));
    const QJsonObject counts = m_reference.Counts();
    EXPECT_EQ(counts.value("refusals").toInt(), 1);
    EXPECT_EQ(counts.value("addRequests").toInt(), 0);
    EXPECT_EQ(counts.value("frames").toInt(), 1);  // the key request only
    ExpectNoDeviations(m_reference);
}

// A device name that does not convert travels with a replacement in it, and its request with
// every other device, in the default UTF-8 code page and in a narrow one.
TEST_F(EndToEndTest, UnconvertibleNameArrivesReplacedWithTheWholeList) {
    struct Case {
        const char* pszCodePage;
        const char* pszPrefix;
        std::string strLocalName;
        std::string strWireName;
    };
    const Case aCases[] = {{"UTF-8", "ODD-UTF8", "caf\xE9", "caf\xEF\xBF\xBD"},
                           {"GBK", "ODD-GBK", "\xD6\xD0\xD6", "\xE4\xB8\xAD\xEF\xBF\xBD"}};
    struct CodePageGuard {
        ~CodePageGuard() { Corvel::CodePage::SetLocalCodePage("UTF-8"); }
    } restoreCodePage;
    ServerRef pServer = MakeServer(m_reference.GetPort());
    ASSERT_TRUE(pServer->Connect());
    ASSERT_TRUE(m_events.WaitForType(Observer::KeyExchanged));

    std::vector<orvanedesk::AddDeviceParam> vecAll;
    for (const Case& c : aCases) {
        Corvel::CodePage::SetLocalCodePage(c.pszCodePage);
        std::vector<orvanedesk::AddDeviceParam> vecDevices = MakeDistinctDevices(501, c.pszPrefix);
        vecDevices[250].strName = c.strLocalName;
        ASSERT_TRUE(WorkThread().PostTask(new Tamber::details::CAddDevicesTask(pServer, vecDevices)));
        vecAll.insert(vecAll.end(), vecDevices.begin(), vecDevices.end());
        ASSERT_TRUE(m_reference.WaitCounts(Until({{"devices", static_cast<int>(vecAll.size())}})));
    }
    ExpectLoginsReceived(m_reference, vecAll);
    std::map<std::string, std::string> mapNames;
    for (const QJsonValue& device : m_reference.Report().value("devices").toArray()) {
        const QJsonObject entry = device.toObject();
        mapNames[entry.value("guid").toString().toStdString()] = entry.value("name").toString().toStdString();
    }
    for (const Case& c : aCases) {
        EXPECT_EQ(mapNames[std::string(c.pszPrefix) + "-DEV-250"], c.strWireName) << c.pszCodePage;
        EXPECT_EQ(mapNames[std::string(c.pszPrefix) + "-DEV-251"], "camera 251") << c.pszCodePage;
    }
    EXPECT_EQ(m_reference.Counts().value("addRequests").toInt(), 4);
    ExpectNoDeviations(m_reference);
}

TEST_F(EndToEndTest, ServerThatClosesIsReportedAndConnectedAgain) {
    ServerRef pServer = MakeServer(m_reference.GetPort());
    ASSERT_TRUE(pServer->Connect());
    ASSERT_TRUE(m_events.WaitForType(Observer::KeyExchanged));
    ASSERT_TRUE(m_reference.Command({{"cmd", "close"}}).value("ok").toBool());
    ASSERT_TRUE(m_events.WaitForType(Observer::Disconnected));
    // The event can arrive before the handle is closed, so the test polls until it is, and only
    // then connects again.
    ASSERT_TRUE(WaitUntil([&] { return !pServer->IsClientOpen(); }));

    // As the reconnect timer does for a server without a handle.
    ASSERT_TRUE(pServer->Connect());
    // The first exchange is still in the recorder; without the 2 this wait would be over at once.
    ASSERT_TRUE(m_events.WaitForType(Observer::KeyExchanged, 2));
    const std::vector<orvanedesk::AddDeviceParam> vecDevices = MakeDistinctDevices(3, "AGAIN");
    ASSERT_TRUE(WorkThread().PostTask(new Tamber::details::CAddDevicesTask(pServer, vecDevices)));
    ASSERT_TRUE(m_reference.WaitCounts(Until({{"devices", 3}})));
    ExpectLoginsReceived(m_reference, vecDevices);
    // The server's own count confirms that a second connection was made and that there were no
    // further attempts.
    EXPECT_EQ(m_reference.Counts().value("connections").toInt(), 2);
    ExpectNoDeviations(m_reference);
}

TEST_F(EndToEndTest, ServerDownAtStartIsReachedThroughTheTransportsReconnection) {
    ASSERT_TRUE(m_reference.Command({{"cmd", "stop_listening"}}).value("ok").toBool());
    ServerRef pServer = MakeServer(m_reference.GetPort());
    ASSERT_TRUE(pServer->Connect());
    ASSERT_TRUE(m_events.WaitForType(Observer::ConnectFailed));
    EXPECT_TRUE(pServer->IsClientOpen());  // the transport keeps trying with the same handle
    EXPECT_EQ(pServer->GetConnectError(), Tamber::kErrorNotConnected);

    ASSERT_TRUE(m_reference.Command({{"cmd", "start_listening"}}).value("ok").toBool());
    ASSERT_TRUE(m_events.WaitForType(Observer::KeyExchanged));
    const std::vector<orvanedesk::AddDeviceParam> vecDevices = MakeDistinctDevices(2, "LATE");
    ASSERT_TRUE(WorkThread().PostTask(new Tamber::details::CAddDevicesTask(pServer, vecDevices)));
    ASSERT_TRUE(m_reference.WaitCounts(Until({{"devices", 2}})));
    ExpectLoginsReceived(m_reference, vecDevices);
    ExpectNoDeviations(m_reference);
}

TEST_F(EndToEndTest, TwoServersOfTheManagerEachGetTheirOwnList) {
    std::string strReason;
    ASSERT_TRUE(CheckPluginDatabase(&strReason)) << strReason;
    // The flag is written, and the host interface set, before manager.Init(). The data base is
    // checked first because this line already writes to it.
    Tamber::CUpgradeServerDBConn::SaveLocalUpgradeServerBeRemoved(true);
    CFakeClientConfig config;
    Tamber::CPluginContext& context = Corvel::CSingleton<Tamber::CPluginContext>::Instance();
    context.SetHostInterface2(&config);
    Tamber::CUpgradeServerManager& manager = Corvel::CSingleton<Tamber::CUpgradeServerManager>::Instance();
    // The group was made once for the process: Init's own generation is left out.
    WorkThread().Stop();
    // Init runs between Stop and Start, so the work thread is not running meanwhile; it must run
    // again before the devices are posted.
    manager.Init();
    ASSERT_TRUE(WorkThread().Start());

    CReferenceServer second;
    ASSERT_TRUE(second.Start());
    ServerRef pFirst = manager.AddUpgradeServer("first", Loopback(m_reference.GetPort()), false);
    ServerRef pSecond = manager.AddUpgradeServer("second", Loopback(second.GetPort()), false);
    ASSERT_TRUE(pFirst && pSecond);
    // With two servers in place a third is turned down, and the caller gets an empty reference,
    // not an exception.
    EXPECT_FALSE(manager.AddUpgradeServer("third", Loopback(1), false));
    pFirst->AddObserver(&m_events);
    pSecond->AddObserver(&m_events);
    // Handed to the fixture as well, so that an early end of the test still removes the observers.
    m_vecServers = {pFirst, pSecond};
    ASSERT_TRUE(pFirst->Connect());
    ASSERT_TRUE(pSecond->Connect());
    // Both servers report to the same recorder, so two exchanges are awaited; which server was
    // first does not matter.
    ASSERT_TRUE(m_events.WaitForType(Observer::KeyExchanged, 2));

    // Different prefixes and lengths make a mix-up visible: a device sent to the wrong server
    // would change the size of its list and bring a GUID that is not expected there.
    const std::vector<orvanedesk::AddDeviceParam> vecFirst = MakeDistinctDevices(501, "FIRST");
    const std::vector<orvanedesk::AddDeviceParam> vecSecond = MakeDistinctDevices(7, "SECOND");
    ASSERT_TRUE(WorkThread().PostTask(new Tamber::details::CAddDevicesTask(pFirst, vecFirst)));
    ASSERT_TRUE(WorkThread().PostTask(new Tamber::details::CAddDevicesTask(pSecond, vecSecond)));
    ASSERT_TRUE(m_reference.WaitCounts(Until({{"devices", 501}, {"addRequests", 2}})));
    ASSERT_TRUE(second.WaitCounts(Until({{"devices", 7}})));
    ExpectLoginsReceived(m_reference, vecFirst);
    ExpectLoginsReceived(second, vecSecond);
    ExpectNoDeviations(m_reference);
    ExpectNoDeviations(second);

    // The manager and the context outlive the test, so it cleans up itself: observers first, then
    // every reference it holds, then Uninit. TearDown afterwards finds an empty list.
    for (ServerRef& pServer : m_vecServers) {
        pServer->RemoveObserverSync(&m_events);
    }
    m_vecServers.clear();
    pFirst = nullptr;
    pSecond = nullptr;
    manager.Uninit();
    // Done while config still exists, because the context was given its address and config goes
    // away when the test returns.
    context.Clear();
}

}  // namespace
}  // namespace TamberTest
