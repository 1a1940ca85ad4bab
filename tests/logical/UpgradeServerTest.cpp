// A server's connection, key exchange and received posts, on the fake transport.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "EngineTest.h"
#include "corvel/Error.h"
#include "logical/NetworkComm/protocol/DHShareKeyReq.h"
#include "logical/NetworkComm/protocol/DHAlgorithm.h"
#include "corvel/IdentifyUtil.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "foundation/ThreadCheck.h"
#include "logical/AddDevicesTask.h"
#include "logical/NetworkComm/WebSocket/WebSocketClient.h"
#include "logical/NetworkComm/WebSocket/WebSocketClientErrors.h"
#include "logical/UpgradeServerErrors.h"
#include "support/FailNothrowNew.h"
#include "support/LogCapture.h"
#include "support/LoopBlocker.h"
#include "support/Wait.h"

namespace TamberTest {
namespace {

using Observer = orvanedesk::IAbstractUpgradeServerObserver;
using Level = Corvel::details::CLog::Level;
using Corvel::Error::ErrorCode;

// Most values depend on i, so that swapped records or fields are noticed: i = 2 gives "DEV-2",
// "2.1.2" and language 3 + 2 = 5. The description contains characters that XML has to escape and
// must arrive unchanged.
Tamber::DeviceUpdateInfo MakeUpdateInfo(int i) {
    Tamber::DeviceUpdateInfo stInfo;
    stInfo.Name = "cam " + std::to_string(i);
    stInfo.Guid = "DEV-" + std::to_string(i);
    stInfo.ID = 77;
    stInfo.UpdatePackageName = "pkg" + std::to_string(i);
    stInfo.UpdateDescription = "fixes <&>";
    stInfo.UpdatePackageVersion = "2.1." + std::to_string(i);
    stInfo.History.Language = 3 + i;
    stInfo.History.ConfigVersion = "cfg";
    stInfo.History.DevTypeName = "dome";
    stInfo.History.FirmwareVersion = "1.0";
    stInfo.History.BuildNumber = "b42";
    return stInfo;
}

// Progress and error follow i, so i = 2 gives 20 and -2. The negative error checks that the sign
// survives the transfer.
Tamber::DevUpdateState MakeUpdateState(int i) {
    Tamber::DevUpdateState stState;
    stState.Name = "cam " + std::to_string(i);
    stState.Guid = "DEV-" + std::to_string(i);
    stState.ID = 5;
    stState.UpdatePackageName = "pkg";
    stState.Progress = 10 * i;
    stState.State = 2;
    stState.Error = -i;
    return stState;
}

class UpgradeServerTest : public CServerTest {
public:
    // Connects and has the server refuse the key exchange; the handle.
    int32_t ConnectRefused() {
        const int32_t iHandle = ConnectUnanswered();
        // Status 10004 is what counts as a refusal. Another status, such as 1 in
        // KeyAnswersChangeTheExchangeAsTheyShould, is only logged and raises no
        // KeyExchangeRefused.
        m_transport.Text(iHandle, CFakeServerPeer::StatusAnswer("EXCHANGE_PUBLICKEY", 10004));
        EXPECT_TRUE(m_events.WaitForType(Observer::KeyExchangeRefused));
        return iHandle;
    }

    // Sends a post behind the texts sent so far and waits until its notification has reached
    // events: the notifications of those texts, queued before it, have reached them by then.
    bool PostBehind(int32_t iHandle, CServerEventRecorder& events) {
        const std::vector<int32_t> vecTypes = events.Types();
        const size_t nBefore = static_cast<size_t>(std::count(vecTypes.begin(), vecTypes.end(), Observer::DevUpdateStates));
        m_transport.Text(iHandle, CFakeServerPeer::UpdateStatesPost({MakeUpdateState(1)}));
        return events.WaitForType(Observer::DevUpdateStates, nBefore + 1);
    }
};

TEST_F(UpgradeServerTest, ConnectChecksInOrderAndSetsTheirLastErrors) {
    struct Case {
        const char* pszName;
        bool bDeleted;
        bool bEnabled;
        bool bOpenFirst;       // a handle is open already
        bool bFailedFirst;     // ... and the transport reported a failure on it
        bool bExpected;
        ErrorCode stExpected;
    };
    const std::vector<Case> vecCases = {
        {"deleted and disabled", true, false, false, false, false, Tamber::kErrorDeletedOrOpen},
        {"disabled", false, false, false, false, false, Tamber::kErrorDisabled},
        {"handle open", false, true, true, false, false, Tamber::kErrorDeletedOrOpen},
        {"handle kept after a failure", false, true, true, true, false, Tamber::kErrorDeletedOrOpen},
        {"fresh", false, true, false, false, true, Corvel::Error::kNoError},
    };
    for (const Case& testCase : vecCases) {
        SCOPED_TRACE(testCase.pszName);
        m_transport.Reset();
        ServerRef pServer = MakeServer("GUID-CASE", testCase.bEnabled);
        if (testCase.bOpenFirst) {
            ASSERT_TRUE(pServer->Connect());
            if (testCase.bFailedFirst) {
                m_transport.Lose(m_transport.LastHandle());
            }
        }
        if (testCase.bDeleted) {
            pServer->Invalidate();
        }
        const int iCreatedBefore = m_transport.CreatedCount();
        Corvel::Error::SetLastError(Corvel::Error::kNoError);
        EXPECT_EQ(pServer->Connect(), testCase.bExpected);
        EXPECT_EQ(Corvel::Error::GetLastError(), testCase.stExpected);
        EXPECT_EQ(m_transport.CreatedCount(), iCreatedBefore + (testCase.bExpected ? 1 : 0));
    }
    EXPECT_EQ(m_transport.Url(m_transport.LastHandle()), "ws://127.0.0.1:9100");
}

TEST_F(UpgradeServerTest, FailedClientCreationPassesTheTransportErrorOn) {
    m_transport.FailNextCreate(NET_ERR_NO_RESOURCE);
    EXPECT_FALSE(m_pServer->Connect());
    const ErrorCode stExpected = Tamber::TransportError(NET_ERR_NO_RESOURCE);
    EXPECT_EQ(Corvel::Error::GetLastError(), stExpected);
    ASSERT_TRUE(m_events.WaitForType(Observer::ConnectFailed));
    EXPECT_EQ(m_events.Events()[0].stError, stExpected);
    EXPECT_EQ(m_pServer->GetConnectError(), stExpected);
    EXPECT_FALSE(m_pServer->IsClientOpen());
}

// The server's client could not be made: the server answers as one that never connects, and
// its device lists are dropped, instead of reaching for a client it does not have.
TEST_F(UpgradeServerTest, AServerWhoseClientCannotBeMadeConnectsNothingAndDropsItsLists) {
    ServerRef pServer;
    {
        CFailNothrowNew failClient(CFailNothrowNew::Size{sizeof(Tamber::CWebSocketClient)});
        pServer = MakeServer("GUID-NO-CLIENT");
        ASSERT_TRUE(failClient.Failed());
    }
    Corvel::Error::SetLastError(Corvel::Error::kNoError);
    EXPECT_FALSE(pServer->Connect());
    EXPECT_TRUE(pServer->Disconnect());
    pServer->RefreshConnection();
    pServer->SetEnable(false);
    pServer->SetEnable(true);
    EXPECT_FALSE(pServer->IsClientOpen());
    EXPECT_FALSE(pServer->IsConnected());
    EXPECT_EQ(m_transport.CreatedCount(), 0);

    TamberTest::CLogCapture logs;
    ASSERT_TRUE(Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().PostTask(
        new Tamber::details::CAddDevicesTask(pServer, MakeDevices(2))));
    ASSERT_TRUE(logs.WaitFor(Level::kError, "Tamber", "GUID-NO-CLIENT"));
    EXPECT_TRUE(logs.Contains(Level::kError, "Tamber", "2 devices dropped"));
}

TEST_F(UpgradeServerTest, ClientEventsBecomeNotificationsInOrder) {
    ASSERT_TRUE(m_pServer->Connect());
    const int32_t iHandle = m_transport.LastHandle();
    EXPECT_TRUE(m_pServer->IsClientOpen());
    EXPECT_FALSE(m_pServer->IsConnected());

    m_transport.Establish(iHandle);
    ASSERT_TRUE(m_events.WaitForType(Observer::Connected));
    EXPECT_TRUE(m_pServer->IsConnected());
    EXPECT_TRUE(m_pServer->GetInfo().bConnected);

    m_transport.Lose(iHandle);
    ASSERT_TRUE(m_events.WaitForType(Observer::ConnectFailed));
    const ErrorCode stLost = Tamber::kErrorNotConnected;
    EXPECT_EQ(m_events.Events().back().stError, stLost);
    EXPECT_EQ(m_pServer->GetConnectError(), stLost);
    EXPECT_FALSE(m_pServer->IsConnected());
    EXPECT_TRUE(m_pServer->IsClientOpen());

    m_transport.Close(iHandle);
    ASSERT_TRUE(m_events.WaitForType(Observer::Disconnected));
    EXPECT_FALSE(m_pServer->IsClientOpen());
    // The error stays readable until the next failure.
    EXPECT_EQ(m_pServer->GetConnectError(), stLost);
    EXPECT_EQ(m_events.Types(), std::vector<int32_t>({Observer::Connected, Observer::ConnectFailed, Observer::Disconnected}));
    for (const Observer::Param& stParam : m_events.Events()) {
        EXPECT_EQ(stParam.strGUID, "SERVER-GUID-1");
    }
}

TEST_F(UpgradeServerTest, DisconnectAndSetEnableActOnlyWhenTheHandleSaysSo) {
    // Switching on while a handle is open, or off while none is, does nothing.
    ASSERT_TRUE(m_pServer->Connect());
    m_pServer->SetEnable(true);
    EXPECT_EQ(m_transport.CreatedCount(), 1);
    m_pServer->SetEnable(false);
    EXPECT_FALSE(m_pServer->IsEnabled());
    EXPECT_FALSE(m_pServer->IsClientOpen());
    EXPECT_TRUE(m_transport.IsDestroyed(m_transport.LastHandle()));
    ASSERT_TRUE(m_events.WaitForType(Observer::Disconnected));
    m_pServer->SetEnable(false);
    EXPECT_TRUE(m_pServer->Disconnect());
    m_pServer->SetEnable(true);
    EXPECT_EQ(m_transport.CreatedCount(), 2);
    EXPECT_TRUE(m_pServer->IsClientOpen());

    m_pServer->Invalidate();
    EXPECT_FALSE(m_pServer->Disconnect());
    EXPECT_EQ(Corvel::Error::GetLastError(), Tamber::kErrorDeletedOrOpen);
    ASSERT_TRUE(DrainNotifyLoop());
    EXPECT_EQ(m_events.Types(), std::vector<int32_t>({Observer::Disconnected}));
}

TEST_F(UpgradeServerTest, KeyRequestCarriesTheGroupAndAFreshIdPerConnection) {
    ASSERT_TRUE(m_pServer->Connect());
    const int32_t iHandle = m_transport.LastHandle();
    std::vector<std::string> vecSecuSIDs;
    for (int iConnection = 0; iConnection < 2; ++iConnection) {
        m_transport.Establish(iHandle);
        // Frames add up over the life of the handle, so the first pass waits for 1 frame and the
        // second for 2. The newest one is then the request of this connection.
        ASSERT_TRUE(m_transport.WaitForFrames(iHandle, static_cast<size_t>(iConnection) + 1));
        const std::string strFrame = m_transport.Frames(iHandle).back();
        // The terminating zero is part of the frame that is sent, not just of the string in
        // memory.
        EXPECT_EQ(strFrame.back(), '\0');
        std::shared_ptr<Tamber::CMessage> pMessage = CFakeServerPeer::Parse(strFrame);
        ASSERT_TRUE(pMessage);
        const Tamber::Message& stMessage = pMessage->GetMessage();
        EXPECT_EQ(stMessage.Type, "REQ");
        EXPECT_EQ(stMessage.Command, "EXCHANGE_PUBLICKEY");
        auto pRequest = std::dynamic_pointer_cast<Tamber::DHShareKeyReq>(stMessage.Pack.Content);
        ASSERT_TRUE(pRequest);
        EXPECT_EQ(pRequest->G, "02");
        EXPECT_EQ(pRequest->AESSupports, "AES128/ECB/NoPadding");
        EXPECT_EQ(pRequest->SecuSID.size(), 36u);
        // The token is computed over the session id, public key, P and G joined in exactly this
        // order. Another order would give a different token and fail the comparison.
        const std::string strTokenInput = pRequest->SecuSID + pRequest->PublicKey + pRequest->P + pRequest->G;
        std::string strToken;
        Corvel::IdentifyUtil::GetTokenValue(strTokenInput.data(), strTokenInput.size(), strToken);
        EXPECT_EQ(stMessage.Token, strToken);
        vecSecuSIDs.push_back(pRequest->SecuSID);
        m_transport.Lose(iHandle);  // the transport reconnects the same handle
    }
    EXPECT_NE(vecSecuSIDs[0], vecSecuSIDs[1]);
}

TEST_F(UpgradeServerTest, KeyAnswersChangeTheExchangeAsTheyShould) {
    struct Case {
        const char* pszName;
        std::function<std::string(CFakeServerPeer&, const std::string&)> makeAnswer;
        std::vector<int32_t> vecTypes;  // after Connected
        bool bKeyExchanged;
        const char* pszErrorLog;        // module "Tamber"; null for none
    };
    const std::vector<Case> vecCases = {
        {"keys", [](CFakeServerPeer& peer, const std::string& strFrame) { return peer.AnswerKeyRequest(strFrame); },
         {Observer::KeyExchanged}, true, nullptr},
        {"refused", [](CFakeServerPeer&, const std::string&) { return CFakeServerPeer::StatusAnswer("EXCHANGE_PUBLICKEY", 10004); },
         {Observer::KeyExchangeRefused}, false, nullptr},
        {"other status", [](CFakeServerPeer&, const std::string&) { return CFakeServerPeer::StatusAnswer("EXCHANGE_PUBLICKEY", 1); },
         {}, true, "Failt to EXCHANGE_PUBLICKEY. Error Code: [1]."},
        {"key without a secret", [](CFakeServerPeer&, const std::string&) { return CFakeServerPeer::UnusableKeyAnswer(); },
         {}, true, "Failed to GenerateShareKey."},
        {"answer to a device request", [](CFakeServerPeer&, const std::string&) { return CFakeServerPeer::StatusAnswer("NOTIFY_DEVICE_ADD", 0); },
         {}, true, nullptr},
    };
    for (const Case& testCase : vecCases) {
        SCOPED_TRACE(testCase.pszName);
        m_transport.Reset();
        CServerEventRecorder events;
        ServerRef pServer = MakeServer();
        pServer->AddObserver(&events);
        ASSERT_TRUE(pServer->Connect());
        const int32_t iHandle = m_transport.LastHandle();
        m_transport.Establish(iHandle);
        ASSERT_TRUE(m_transport.WaitForFrames(iHandle, 1));
        TamberTest::CLogCapture logs;
        m_transport.Text(iHandle, testCase.makeAnswer(m_peer, m_transport.Frames(iHandle)[0]));
        ASSERT_TRUE(PostBehind(iHandle, events));
        std::vector<int32_t> vecExpected = {Observer::Connected};
        vecExpected.insert(vecExpected.end(), testCase.vecTypes.begin(), testCase.vecTypes.end());
        vecExpected.push_back(Observer::DevUpdateStates);
        EXPECT_EQ(events.Types(), vecExpected);
        EXPECT_EQ(pServer->IsKeyExchanged(), testCase.bKeyExchanged);
        if (testCase.pszErrorLog != nullptr) {
            EXPECT_TRUE(logs.Contains(Level::kError, "Tamber", testCase.pszErrorLog));
        } else {
            EXPECT_FALSE(logs.Contains(Level::kError, "Tamber"));
        }
        pServer->RemoveObserverSync(&events);
    }
}

// After a refusal the flag is false: only an answer that gives a share key sets it again.
TEST_F(UpgradeServerTest, AfterARefusalOnlyAnAnswerWithASecretMakesTheExchangeGoodAgain) {
    struct Case {
        const char* pszName;
        bool bUsableKey;
        bool bKeyExchanged;
    };
    const std::vector<Case> vecCases = {
        {"keys", true, true},
        {"key without a secret", false, false},
    };
    for (const Case& testCase : vecCases) {
        SCOPED_TRACE(testCase.pszName);
        RenewServer();
        const int32_t iHandle = ConnectRefused();
        ASSERT_FALSE(m_pServer->IsKeyExchanged());

        m_transport.Lose(iHandle);
        m_transport.Establish(iHandle);
        ASSERT_TRUE(m_transport.WaitForFrames(iHandle, 2));
        TamberTest::CLogCapture logs;
        m_transport.Text(iHandle, testCase.bUsableKey ? m_peer.AnswerKeyRequest(m_transport.Frames(iHandle)[1])
                                                      : CFakeServerPeer::UnusableKeyAnswer());
        ASSERT_TRUE(PostBehind(iHandle, m_events));
        EXPECT_EQ(m_pServer->IsKeyExchanged(), testCase.bKeyExchanged);
        const std::vector<int32_t> vecTypes = m_events.Types();
        EXPECT_EQ(std::count(vecTypes.begin(), vecTypes.end(), Observer::KeyExchanged), testCase.bUsableKey ? 1 : 0);
        // Taken, not ignored as unsolicited.
        EXPECT_EQ(logs.Contains(Level::kError, "Tamber", "Failed to GenerateShareKey."), !testCase.bUsableKey);
        EXPECT_FALSE(logs.Contains(Level::kWarn, "Tamber"));
    }
}

// Only the answer to this connection's key request is taken. Each case ends agreed with
// m_peer, having sent one answer that nobody asked for on the way.
TEST_F(UpgradeServerTest, KeyAnswersNobodyAskedForAreIgnoredWithAWarning) {
    struct Case {
        const char* pszName;
        std::function<int32_t(UpgradeServerTest&, CFakeServerPeer&, CLogCapture&)> arrange;  // the handle
    };
    const auto unsolicited = [](CLogCapture& logs) {
        return logs.WaitFor(Level::kWarn, "Tamber", "unsolicited key answer");
    };
    const std::vector<Case> vecCases = {
        {"a second answer",
         [](UpgradeServerTest& test, CFakeServerPeer& other, CLogCapture&) {
             const int32_t iHandle = test.ConnectAndAgree(*test.m_pServer, test.m_peer, test.m_events);
             test.m_transport.Text(iHandle, other.AnswerKeyRequest(test.m_transport.Frames(iHandle)[0], "OTHER-SECU-SID"));
             return iHandle;
         }},
        {"a refusal after the agreement",
         [](UpgradeServerTest& test, CFakeServerPeer&, CLogCapture&) {
             const int32_t iHandle = test.ConnectAndAgree(*test.m_pServer, test.m_peer, test.m_events);
             test.m_transport.Text(iHandle, CFakeServerPeer::StatusAnswer("EXCHANGE_PUBLICKEY", 10004));
             return iHandle;
         }},
        {"an answer before the request",
         [unsolicited](UpgradeServerTest& test, CFakeServerPeer&, CLogCapture& logs) {
             EXPECT_TRUE(test.m_pServer->Connect());
             const int32_t iHandle = test.m_transport.LastHandle();
             {
                 CLoopBlocker workBlocker(Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance());
                 test.m_transport.Establish(iHandle);
                 test.m_transport.Text(iHandle, CFakeServerPeer::StatusAnswer("EXCHANGE_PUBLICKEY", 10004));
                 EXPECT_TRUE(unsolicited(logs));
             }
             EXPECT_TRUE(test.m_transport.WaitForFrames(iHandle, 1));
             test.m_transport.Text(iHandle, test.m_peer.AnswerKeyRequest(test.m_transport.Frames(iHandle)[0]));
             return iHandle;
         }},
        {"the answer to an earlier connection's request",
         [unsolicited](UpgradeServerTest& test, CFakeServerPeer& other, CLogCapture& logs) {
             const int32_t iHandle = test.ConnectUnanswered();
             {
                 CLoopBlocker workBlocker(Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance());
                 test.m_transport.Lose(iHandle);
                 test.m_transport.Establish(iHandle);
                 test.m_transport.Text(iHandle, other.AnswerKeyRequest(test.m_transport.Frames(iHandle)[0], "OTHER-SECU-SID"));
                 EXPECT_TRUE(unsolicited(logs));
             }
             EXPECT_TRUE(test.m_transport.WaitForFrames(iHandle, 2));
             test.m_transport.Text(iHandle, test.m_peer.AnswerKeyRequest(test.m_transport.Frames(iHandle)[1]));
             return iHandle;
         }},
        {"an answer that an earlier connection carried, while this one's request waits",
         [unsolicited](UpgradeServerTest& test, CFakeServerPeer& other, CLogCapture& logs) {
             const int32_t iHandle = test.ConnectUnanswered();
             test.m_transport.Lose(iHandle);
             test.m_transport.Establish(iHandle);
             EXPECT_TRUE(test.m_transport.WaitForFrames(iHandle, 2));
             const std::string strRequest = test.m_transport.Frames(iHandle)[1];
             test.m_transport.TextOn(iHandle, 1, other.AnswerKeyRequest(strRequest, "OTHER-SECU-SID"));
             EXPECT_TRUE(unsolicited(logs));
             test.m_transport.Text(iHandle, test.m_peer.AnswerKeyRequest(strRequest));
             return iHandle;
         }},
    };
    for (const Case& testCase : vecCases) {
        SCOPED_TRACE(testCase.pszName);
        RenewServer();
        CFakeServerPeer other;
        TamberTest::CLogCapture logs;
        const int32_t iHandle = testCase.arrange(*this, other, logs);
        ASSERT_TRUE(unsolicited(logs));
        ASSERT_TRUE(m_events.WaitForType(Observer::KeyExchanged));
        ASSERT_TRUE(DrainNotifyLoop());
        EXPECT_EQ(logs.Count(Level::kWarn, "Tamber", "unsolicited key answer"), 1u);
        const std::vector<int32_t> vecTypes = m_events.Types();
        EXPECT_EQ(std::count(vecTypes.begin(), vecTypes.end(), Observer::KeyExchanged), 1);
        EXPECT_EQ(std::count(vecTypes.begin(), vecTypes.end(), Observer::KeyExchangeRefused), 0);
        EXPECT_TRUE(m_pServer->IsKeyExchanged());

        // The logins still go under the agreed key.
        const size_t nFrames = m_transport.Frames(iHandle).size();
        ASSERT_TRUE(Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().PostTask(
            new Tamber::details::CAddDevicesTask(m_pServer, MakeDevices(1))));
        ASSERT_TRUE(m_transport.WaitForFrames(iHandle, nFrames + 1));
        const std::shared_ptr<Tamber::CMessage> pMessage = CFakeServerPeer::Parse(m_transport.Frames(iHandle).back());
        ASSERT_TRUE(pMessage);
        const Tamber::Message& stMessage = pMessage->GetMessage();
        EXPECT_EQ(stMessage.Command, "NOTIFY_DEVICE_ADD");
        EXPECT_EQ(stMessage.SecuID, "SERVER-SECU-SID");
        EXPECT_EQ(m_peer.DecryptDataKey(stMessage.DataRandomKey).size(), 16u);
    }
}

TEST_F(UpgradeServerTest, PostsReachTheObserversAsHostRecords) {
    const int32_t iHandle = ConnectAndAgree(*m_pServer, m_peer, m_events);
    // Removes the events of the connection and key exchange, so that index 0 below is the first
    // post.
    m_events.Clear();
    m_transport.Text(iHandle, CFakeServerPeer::UpdateInfosPost({MakeUpdateInfo(1), MakeUpdateInfo(2)}));
    m_transport.Text(iHandle, CFakeServerPeer::UpdateStatesPost({MakeUpdateState(1), MakeUpdateState(2)}));
    // Waits for the event of the second post. The one for the first was queued earlier, so both
    // are there when the list is copied.
    ASSERT_TRUE(m_events.WaitForType(Observer::DevUpdateStates));
    const std::vector<Observer::Param> vecEvents = m_events.Events();
    ASSERT_EQ(vecEvents.size(), 2u);

    ASSERT_EQ(vecEvents[0].iType, Observer::DevUpdateInfos);
    ASSERT_EQ(vecEvents[0].vecUpdateInfo.size(), 2u);
    // Takes the second record of the post. The check of "DEV-1" at index 0 further down shows that
    // the order is kept.
    const orvanedesk::DevUpdateInfoParam& stInfo = vecEvents[0].vecUpdateInfo[1];
    EXPECT_EQ(stInfo.strGUID, "DEV-2");
    EXPECT_EQ(stInfo.strName, "cam 2");
    EXPECT_EQ(stInfo.strUpdatePackageName, "pkg2");
    EXPECT_EQ(stInfo.strUpdateDescription, "fixes <&>");
    EXPECT_EQ(stInfo.strUpdatePackageVersion, "2.1.2");
    EXPECT_EQ(stInfo.stHistory.iLanguage, 5);
    EXPECT_EQ(stInfo.stHistory.strConfigVersion, "cfg");
    EXPECT_EQ(stInfo.stHistory.strDevTypeName, "dome");
    EXPECT_EQ(stInfo.stHistory.strFirmwareVersion, "1.0");
    EXPECT_EQ(stInfo.stHistory.strBuildNumber, "b42");
    EXPECT_EQ(vecEvents[0].vecUpdateInfo[0].strGUID, "DEV-1");

    ASSERT_EQ(vecEvents[1].vecUpdateState.size(), 2u);
    const orvanedesk::DevUpdateStateParam& stState = vecEvents[1].vecUpdateState[1];
    EXPECT_EQ(stState.strGUID, "DEV-2");
    EXPECT_EQ(stState.strName, "cam 2");
    EXPECT_EQ(stState.strUpdatePackageName, "pkg");
    EXPECT_EQ(stState.iProgress, 20);
    EXPECT_EQ(stState.iState, 2);
    EXPECT_EQ(stState.iError, -2);
}

TEST_F(UpgradeServerTest, EmptyPostsAndUpdateInfosWhileRefusedAreDropped) {
    const int32_t iHandle = ConnectRefused();
    m_events.Clear();

    TamberTest::CLogCapture logs;
    m_transport.Text(iHandle, CFakeServerPeer::UpdateInfosPost({MakeUpdateInfo(1)}));
    m_transport.Text(iHandle, CFakeServerPeer::UpdateInfosPost({}));
    m_transport.Text(iHandle, CFakeServerPeer::UpdateStatesPost({}));
    m_transport.Text(iHandle, "<not a message");
    m_transport.Text(iHandle, CFakeServerPeer::UpdateStatesPost({MakeUpdateState(1)}));
    ASSERT_TRUE(m_events.WaitForType(Observer::DevUpdateStates));
    ASSERT_TRUE(DrainNotifyLoop());
    EXPECT_EQ(m_events.Types(), std::vector<int32_t>({Observer::DevUpdateStates}));
    EXPECT_EQ(logs.Count(Level::kInfo, "mrb", "IWebSocketClientObserver::TextMsg : [ "), 5u);
    EXPECT_TRUE(logs.Contains(Level::kInfo, "mrb", "IWebSocketClientObserver::TextMsg : [ <not a message ]."));
    EXPECT_TRUE(logs.Contains(Level::kError, "TParseXmlDoc"));

    // A long text fills its line as far as the line goes.
    const std::string strPrefix = "IWebSocketClientObserver::TextMsg : [ ";
    logs.Clear();
    m_transport.Text(iHandle, std::string(100000, 'x'));
    ASSERT_TRUE(logs.WaitFor(Level::kInfo, "mrb", strPrefix + "x"));
    for (const CLogCapture::Line& line : logs.Lines()) {
        if (line.strModule == "mrb" && line.strText.rfind(strPrefix, 0) == 0) {
            EXPECT_EQ(line.strText, strPrefix + std::string(4095 - strPrefix.size(), 'x'));
        }
    }
}

// A queued notification holds only a weak reference: it neither keeps the server alive nor
// reaches it once it is gone.
TEST_F(UpgradeServerTest, QueuedNotificationIsDroppedOnceTheServerIsGone) {
    ServerRef pServer = MakeServer("GUID-SHORT-LIVED");
    CServerEventRecorder events;
    pServer->AddObserver(&events);
    Corvel::CWeakPtr<Tamber::CUpgradeServer> pWeak = pServer->GetMethodFactory().GetWeakPtr();
    {
        CLoopBlocker blocker;
        {
            // The blocked loop cannot take the event, so this thread hands it over in its place.
            const Tamber::ThreadCheck::CStandIn notifyStandIn(Tamber::ThreadCheck::EThread::kNotify);
            pServer->UpdateWebSocketClientState(
                Tamber::IWebSocketClientObserver::Param(Tamber::IWebSocketClientObserver::CloseMsg));
        }
        pServer = nullptr;
        EXPECT_EQ(pWeak.get(), nullptr);
    }
    ASSERT_TRUE(DrainNotifyLoop());
    EXPECT_TRUE(events.Events().empty());
}

}  // namespace
}  // namespace TamberTest
