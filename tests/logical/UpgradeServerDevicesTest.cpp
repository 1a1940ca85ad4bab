// A server's device lists, deletions and update orders, on the fake transport.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <new>

#include "EngineTest.h"
#include "corvel/IdentifyUtil.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "logical/AddDevicesTask.h"
#include "logical/DelDevicesTask.h"
#include "logical/NetworkComm/protocol/AddDevicesReq.h"
#include "logical/NetworkComm/protocol/DelDevicesReq.h"
#include "logical/NetworkComm/protocol/SetDevUpdateReqs.h"
#include "logical/UpgradeDevicesTask.h"
#include "support/LogCapture.h"
#include "support/LoopBlocker.h"
#include "support/Wait.h"

namespace TamberTest {
namespace {

using Observer = orvanedesk::IAbstractUpgradeServerObserver;
using Level = Corvel::details::CLog::Level;

Corvel::CMessageLoopBase& WorkThread() { return Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance(); }

// Gives null both when the frame does not parse and when it carries another kind of request, so
// callers check the result before using it.
std::shared_ptr<Tamber::AddDevicesReq> AddRequestOf(const std::string& strFrame) {
    std::shared_ptr<Tamber::CMessage> pMessage = CFakeServerPeer::Parse(strFrame);
    return pMessage ? std::dynamic_pointer_cast<Tamber::AddDevicesReq>(pMessage->GetMessage().Pack.Content) : nullptr;
}

class UpgradeServerDevicesTest : public CServerTest {
public:
    template <class Task, class List>
    void Post(const List& vecList) {
        // The task is created for the current m_pServer and handed to the loop. A failed assertion
        // here leaves only Post, not the calling test.
        ASSERT_TRUE(WorkThread().PostTask(new Task(m_pServer, vecList)));
    }
};

TEST_F(UpgradeServerDevicesTest, DevicesGoInBatchesWithLoginsThatTheServerCanDecrypt) {
    // The key request is frame 0 once the key is agreed, so the device batches start at index 1.
    const int32_t iHandle = ConnectAndAgree(*m_pServer, m_peer, m_events);
    // With batches of 500, 1001 devices give two full batches and a last one with a single device,
    // which covers both the limit and the remainder.
    std::vector<orvanedesk::AddDeviceParam> vecDevices = MakeDevices(1001);
    // Sixteen bytes fill one AES block exactly, the case in which padding adds a whole further
    // block.
    vecDevices[3].stLoginInfo.strUserName = std::string(16, 'u');
    vecDevices[3].stLoginInfo.strPassword.clear();
    vecDevices[4].stLoginInfo.strUserName = std::string(1024, 'x');  // too long to encrypt
    // A two-byte UTF-8 character checks that the password is encrypted as bytes and comes back
    // unchanged.
    vecDevices[5].stLoginInfo.strPassword = "p\xC3\xA4ss";
    TamberTest::CLogCapture logs;
    Post<Tamber::details::CAddDevicesTask>(vecDevices);
    ASSERT_TRUE(m_transport.WaitForFrames(iHandle, 4));
    // Draining lets any further frame be sent before the count below, so an extra batch would be
    // noticed.
    ASSERT_TRUE(DrainWorkThread());

    const std::vector<std::string> vecFrames = m_transport.Frames(iHandle);
    ASSERT_EQ(vecFrames.size(), 4u);  // the key request, then 500 + 500 + 1
    std::vector<size_t> vecBatchSizes;
    std::string strDataKeyText;
    std::string strToken;
    // This index runs on across the batches, so the comparisons also prove that no device is lost,
    // repeated or reordered at a batch boundary.
    size_t nDevice = 0;
    for (size_t i = 1; i < vecFrames.size(); ++i) {
        std::shared_ptr<Tamber::CMessage> pMessage = CFakeServerPeer::Parse(vecFrames[i]);
        ASSERT_TRUE(pMessage);
        const Tamber::Message& stMessage = pMessage->GetMessage();
        EXPECT_EQ(stMessage.Command, "NOTIFY_DEVICE_ADD");
        EXPECT_EQ(stMessage.SecuID, "SERVER-SECU-SID");
        // The 16-byte data key is padded to 32 bytes when encrypted, and base64 turns 32 bytes
        // into 44 characters.
        EXPECT_EQ(stMessage.DataRandomKey.size(), 44u);
        // The first batch supplies the reference values: all batches of one list must share a data
        // key and a token.
        if (i == 1) {
            strDataKeyText = stMessage.DataRandomKey;
            strToken = stMessage.Token;
        }
        EXPECT_EQ(stMessage.DataRandomKey, strDataKeyText);
        EXPECT_EQ(stMessage.Token, strToken);
        auto pRequest = std::dynamic_pointer_cast<Tamber::AddDevicesReq>(stMessage.Pack.Content);
        ASSERT_TRUE(pRequest);
        vecBatchSizes.push_back(pRequest->DeviceList.size());
        // The peer recovers the data key with the agreed share key, and the logins are then
        // decrypted with it, as a server would do.
        const std::string strDataKey = m_peer.DecryptDataKey(stMessage.DataRandomKey);
        ASSERT_EQ(strDataKey.size(), 16u);
        for (const auto& pDevice : pRequest->DeviceList) {
            const orvanedesk::AddDeviceParam& stGiven = vecDevices[nDevice++];
            EXPECT_EQ(pDevice->Guid, stGiven.strGUID);
            // nDevice has already moved on, so the current device is nDevice - 1. The name that
            // cannot be encrypted is sent empty, while its device stays in the list.
            if (nDevice - 1 == 4) {
                EXPECT_EQ(pDevice->UserName, "");
                continue;
            }
            EXPECT_EQ(CFakeServerPeer::Decrypt(pDevice->UserName, strDataKey), stGiven.stLoginInfo.strUserName);
            EXPECT_EQ(CFakeServerPeer::Decrypt(pDevice->Pwd, strDataKey), stGiven.stLoginInfo.strPassword);
        }
    }
    EXPECT_EQ(vecBatchSizes, std::vector<size_t>({500, 500, 1}));
    std::string strExpectedToken;
    // The token covers the server's SecuID followed by the data key in its encrypted base64 text,
    // not the decrypted key bytes.
    const std::string strTokenInput = "SERVER-SECU-SID" + strDataKeyText;
    Corvel::IdentifyUtil::GetTokenValue(strTokenInput.data(), strTokenInput.size(), strExpectedToken);
    EXPECT_EQ(strToken, strExpectedToken);

    auto pFirst = AddRequestOf(vecFrames[1]);
    EXPECT_EQ(pFirst->DeviceList[3]->UserName.size(), 44u);  // 16 bytes: two blocks
    EXPECT_EQ(pFirst->DeviceList[3]->Pwd.size(), 24u);       // empty: one block
    // Exactly one error is expected, from the single over-long user name; the empty password must
    // encrypt without one.
    EXPECT_EQ(logs.Count(Level::kError, "Tamber", "Failt to encrtpt datakey."), 1u);

    // A fresh data key for every list.
    Post<Tamber::details::CAddDevicesTask>(MakeDevices(1));
    ASSERT_TRUE(m_transport.WaitForFrames(iHandle, 5));
    EXPECT_NE(CFakeServerPeer::Parse(m_transport.Frames(iHandle)[4])->GetMessage().DataRandomKey, strDataKeyText);
}

TEST_F(UpgradeServerDevicesTest, DeletionsAndOrdersAreBuiltAndSent) {
    const int32_t iHandle = ConnectAndAgree(*m_pServer, m_peer, m_events);
    // Orders go in batches of 100, so 101 is the smallest number that needs a second frame.
    std::vector<orvanedesk::DevUpdateParam> vecOrders(101);
    for (size_t i = 0; i < vecOrders.size(); ++i) {
        vecOrders[i].strGUID = "DEV-" + std::to_string(i);
        vecOrders[i].strUpdatePackagePath = "/pkg/" + std::to_string(i);
    }
    // The two empty lists must send nothing. The four frames expected below are the key request,
    // one deletion and two batches of orders.
    Post<Tamber::details::CDelDevicesTask>(std::vector<std::string>());
    Post<Tamber::details::CUpgradeDevicesTask>(std::vector<orvanedesk::DevUpdateParam>());
    // Deletions are not split: all 700 travel in one frame, and equal GUIDs are not merged.
    Post<Tamber::details::CDelDevicesTask>(std::vector<std::string>(700, "DEV"));
    Post<Tamber::details::CUpgradeDevicesTask>(vecOrders);
    ASSERT_TRUE(DrainWorkThread());

    const std::vector<std::string> vecFrames = m_transport.Frames(iHandle);
    ASSERT_EQ(vecFrames.size(), 4u);
    auto pDeletions = std::dynamic_pointer_cast<Tamber::DelDevicesReq>(
        CFakeServerPeer::Parse(vecFrames[1])->GetMessage().Pack.Content);
    ASSERT_TRUE(pDeletions);
    EXPECT_EQ(pDeletions->DeviceList.size(), 700u);
    std::vector<size_t> vecOrderBatches;
    // Frames 2 and 3 hold the orders, since tasks run in the order in which they were posted.
    for (size_t i = 2; i < 4; ++i) {
        auto pOrders = std::dynamic_pointer_cast<Tamber::SetDevUpdateReqs>(
            CFakeServerPeer::Parse(vecFrames[i])->GetMessage().Pack.Content);
        ASSERT_TRUE(pOrders);
        vecOrderBatches.push_back(pOrders->DevUpdateReqList.size());
    }
    EXPECT_EQ(vecOrderBatches, std::vector<size_t>({100, 1}));
}

// The connection came up just before the devices were posted: the key task is queued behind
// the device task, which must not wait for an answer that could never come.
TEST_F(UpgradeServerDevicesTest, KeyFrameGoesFirstWhenTheDevicesAreQueuedBeforeTheKeyTask) {
    ASSERT_TRUE(m_pServer->Connect());
    const int32_t iHandle = m_transport.LastHandle();
    {
        // The work thread is held for this whole block, so both tasks are queued before either can
        // run.
        CLoopBlocker workBlocker(WorkThread());
        {
            // Holding the notify loop delays the handling of the new connection until the device
            // task is posted. When this inner scope ends, the key task is queued behind it.
            CLoopBlocker notifyBlocker;
            m_transport.Establish(iHandle);
            Post<Tamber::details::CAddDevicesTask>(MakeDevices(3));
        }
        // Waiting for Connected before the work thread is released makes sure that the connection
        // has been handled, so the queue has the order under test.
        ASSERT_TRUE(m_events.WaitForType(Observer::Connected));
    }
    ASSERT_TRUE(m_transport.WaitForFrames(iHandle, 1));
    // Although the device task runs first, the key request has to be the first frame; the devices
    // need the key that its answer brings.
    EXPECT_EQ(CFakeServerPeer::CommandOf(m_transport.Frames(iHandle)[0]), "EXCHANGE_PUBLICKEY");
    m_transport.Text(iHandle, m_peer.AnswerKeyRequest(m_transport.Frames(iHandle)[0]));
    ASSERT_TRUE(m_transport.WaitForFrames(iHandle, 2));
    ASSERT_TRUE(DrainWorkThread());

    const std::vector<std::string> vecFrames = m_transport.Frames(iHandle);
    ASSERT_EQ(vecFrames.size(), 2u);  // the queued key task sent nothing more
    auto pRequest = AddRequestOf(vecFrames[1]);
    ASSERT_TRUE(pRequest);
    ASSERT_EQ(pRequest->DeviceList.size(), 3u);
    // Decrypting the last device's password shows that the list was encrypted under the newly
    // agreed key and not sent with empty logins.
    const std::string strDataKey = m_peer.DecryptDataKey(CFakeServerPeer::Parse(vecFrames[1])->GetMessage().DataRandomKey);
    EXPECT_EQ(CFakeServerPeer::Decrypt(pRequest->DeviceList[2]->Pwd, strDataKey), std::string(kDevicePassword));
}

TEST_F(UpgradeServerDevicesTest, DevicesWaitForTheAnswerAndAreSentOnceItComes) {
    // The key request has been sent as frame 0 but has no answer yet, so the device task finds no
    // agreed key.
    const int32_t iHandle = ConnectUnanswered();
    Post<Tamber::details::CAddDevicesTask>(MakeDevices(2));
    // The task is waiting; a later task waits behind it.
    Post<Tamber::details::CDelDevicesTask>(std::vector<std::string>({"DEV-X"}));
    // The answer is delivered while the work thread is held up by the device task, so it has to be
    // taken in without that thread.
    m_transport.Text(iHandle, m_peer.AnswerKeyRequest(m_transport.Frames(iHandle)[0]));
    ASSERT_TRUE(m_transport.WaitForFrames(iHandle, 3));
    const std::vector<std::string> vecFrames = m_transport.Frames(iHandle);
    // The order shows that the deletion did not overtake the waiting device list.
    EXPECT_EQ(CFakeServerPeer::CommandOf(vecFrames[1]), "NOTIFY_DEVICE_ADD");
    EXPECT_EQ(CFakeServerPeer::CommandOf(vecFrames[2]), "NOTIFY_DEVICE_DEL");
}

// No login, and no list, leaves without a share key agreed on the current connection; and no
// log line shows one.
TEST_F(UpgradeServerDevicesTest, WithoutAnAgreedKeyTheListIsDroppedAndNoLoginIsLogged) {
    struct Case {
        const char* pszName;
        std::function<void(UpgradeServerDevicesTest&)> arrange;  // before the devices are posted
        std::function<void(UpgradeServerDevicesTest&, int32_t)> whileWaiting;
    };
    const auto answer = [](const std::string& strAnswer) {
        return [strAnswer](UpgradeServerDevicesTest& test, int32_t iHandle) { test.m_transport.Text(iHandle, strAnswer); };
    };
    const std::vector<Case> vecCases = {
        {"not connected", [](UpgradeServerDevicesTest&) {}, nullptr},
        {"refused", nullptr, answer(CFakeServerPeer::StatusAnswer("EXCHANGE_PUBLICKEY", 10004))},
        {"failed key", nullptr, answer(CFakeServerPeer::UnusableKeyAnswer())},
        {"other status", nullptr, answer(CFakeServerPeer::StatusAnswer("EXCHANGE_PUBLICKEY", 1))},
        {"connection lost", nullptr, [](UpgradeServerDevicesTest& test, int32_t iHandle) { test.m_transport.Lose(iHandle); }},
        {"closed after an agreement",
         [](UpgradeServerDevicesTest& test) {
             const int32_t iHandle = test.ConnectAndAgree(*test.m_pServer, test.m_peer, test.m_events);
             test.m_transport.Close(iHandle);
             ASSERT_TRUE(test.m_events.WaitForType(Observer::Disconnected));
         },
         nullptr},
        {"reconnected after an agreement, no answer yet",
         [](UpgradeServerDevicesTest& test) {
             const int32_t iHandle = test.ConnectAndAgree(*test.m_pServer, test.m_peer, test.m_events);
             test.m_transport.Lose(iHandle);
             test.m_transport.Establish(iHandle);
             ASSERT_TRUE(test.m_transport.WaitForFrames(iHandle, 2));
         },
         [](UpgradeServerDevicesTest& test, int32_t iHandle) { test.m_transport.Lose(iHandle); }},
    };
    for (const Case& testCase : vecCases) {
        SCOPED_TRACE(testCase.pszName);
        RenewServer();
        int32_t iHandle = -1;
        if (testCase.arrange) {
            testCase.arrange(*this);
            iHandle = m_transport.LastHandle();
        } else {
            iHandle = ConnectUnanswered();
        }
        const size_t nFramesBefore = m_transport.Frames(iHandle).size();
        TamberTest::CLogCapture logs;
        Post<Tamber::details::CAddDevicesTask>(MakeDevices(7));
        if (testCase.whileWaiting) {
            testCase.whileWaiting(*this, iHandle);
        }
        // Far less than the 30 s of a full wait: the wait ends with the event.
        ASSERT_TRUE(logs.WaitFor(Level::kError, "Tamber", "7 devices dropped", std::chrono::seconds(15)));
        ASSERT_TRUE(DrainWorkThread());
        EXPECT_EQ(m_transport.Frames(iHandle).size(), nFramesBefore);
        for (const CLogCapture::Line& line : logs.Lines()) {
            // The server's own texts are logged as received; they may hold the empty elements.
            const bool bReceived = line.strText.rfind("IWebSocketClientObserver::TextMsg : [ ", 0) == 0;
            const std::vector<const char*> vecSecrets =
                bReceived ? std::vector<const char*>({"<UserName>", "<Pwd>", "<DataRandomKey>", kDeviceUser, kDevicePassword})
                          : std::vector<const char*>({"UserName", "Pwd", "DataRandomKey", kDeviceUser, kDevicePassword});
            for (const char* pszSecret : vecSecrets) {
                EXPECT_EQ(line.strText.find(pszSecret), std::string::npos) << line.strText;
            }
        }
        EXPECT_TRUE(logs.Contains(Level::kError, "Tamber", "SERVER-GUID-1"));
    }
}

// The link stops carrying frames part way through a list (it still reads as up): the request
// that failed is the last one tried, one Error counts what was not sent, and no log line shows
// the content of a login or of the data key.
TEST_F(UpgradeServerDevicesTest, AfterAFailedSendTheRestOfTheListIsNotSent) {
    struct Case {
        const char* pszName;
        size_t nDevices;  // a device list of this length, or
        size_t nOrders;   // an order list of this length
        size_t nFailing;  // the request, from 1, whose send fails
        const char* pszError;
    };
    const std::vector<Case> vecCases = {
        {"first of three device requests", 1001, 0, 1,
         "Failed to AddDevices to upgrade server [ SERVER-GUID-1 ] (server one, 127.0.0.1:9100): a request could not "
         "be sent. 1001 devices dropped."},
        {"second of three device requests", 1001, 0, 2, "a request could not be sent. 501 devices dropped."},
        {"last of three device requests", 1001, 0, 3, "a request could not be sent. 1 devices dropped."},
        {"first of three order requests", 0, 250, 1,
         "Failed to UpgradeDevices to upgrade server [ SERVER-GUID-1 ] (server one, 127.0.0.1:9100): a request could "
         "not be sent. 250 orders dropped."},
        {"last of three order requests", 0, 250, 3, "a request could not be sent. 50 orders dropped."},
    };
    for (const Case& testCase : vecCases) {
        SCOPED_TRACE(testCase.pszName);
        RenewServer();
        const int32_t iHandle = ConnectAndAgree(*m_pServer, m_peer, m_events);
        m_transport.FailSendsAfter(iHandle, testCase.nFailing - 1);
        TamberTest::CLogCapture logs;
        if (testCase.nDevices != 0) {
            // The last request holds a login too long to encrypt, which logs when it is built:
            // only when that request is the one tried.
            std::vector<orvanedesk::AddDeviceParam> vecDevices = MakeDevices(testCase.nDevices);
            vecDevices.back().stLoginInfo.strUserName = std::string(1024, 'u');
            Post<Tamber::details::CAddDevicesTask>(vecDevices);
        } else {
            std::vector<orvanedesk::DevUpdateParam> vecOrders(testCase.nOrders);
            for (size_t i = 0; i < vecOrders.size(); ++i) {
                vecOrders[i].strGUID = "DEV-" + std::to_string(i);
            }
            Post<Tamber::details::CUpgradeDevicesTask>(vecOrders);
        }
        ASSERT_TRUE(DrainWorkThread());

        // The key request, the requests that went, and the one that failed: nothing after it.
        const std::vector<std::string> vecSent = m_transport.Frames(iHandle);
        const std::vector<std::string> vecFailed = m_transport.FailedFrames(iHandle);
        EXPECT_EQ(vecSent.size(), testCase.nFailing);
        ASSERT_EQ(vecFailed.size(), 1u);
        EXPECT_EQ(logs.Count(Level::kError, "Tamber", "dropped."), 1u);
        EXPECT_TRUE(logs.Contains(Level::kError, "Tamber", testCase.pszError));
        EXPECT_EQ(logs.Count(Level::kError, "mrb", "Failed to SendMsgToServer."), 1u);
        if (testCase.nDevices == 0) {
            continue;
        }
        EXPECT_EQ(logs.Count(Level::kError, "Tamber", "Failt to encrtpt datakey."), testCase.nFailing == 3 ? 1u : 0u);
        // The failed request is the one after the last that went.
        const std::shared_ptr<Tamber::AddDevicesReq> pFailed = AddRequestOf(vecFailed[0]);
        ASSERT_TRUE(pFailed);
        EXPECT_EQ(pFailed->DeviceList.front()->Guid, "DEVICE-" + std::to_string((testCase.nFailing - 1) * 500));

        std::vector<std::string> vecSecrets;
        std::vector<std::string> vecAttempted(vecSent.begin() + 1, vecSent.end());
        vecAttempted.push_back(vecFailed[0]);
        for (const std::string& strFrame : vecAttempted) {
            const std::shared_ptr<Tamber::CMessage> pMessage = CFakeServerPeer::Parse(strFrame);
            ASSERT_TRUE(pMessage);
            vecSecrets.push_back(pMessage->GetMessage().DataRandomKey);
            const std::shared_ptr<Tamber::AddDevicesReq> pRequest = AddRequestOf(strFrame);
            ASSERT_TRUE(pRequest);
            for (const auto& pDevice : pRequest->DeviceList) {
                if (!pDevice->UserName.empty()) {  // not the one too long to encrypt
                    vecSecrets.push_back(pDevice->UserName);
                }
                vecSecrets.push_back(pDevice->Pwd);
            }
        }
        for (const CLogCapture::Line& line : logs.Lines()) {
            EXPECT_EQ(line.strText.find(kDeviceUser), std::string::npos) << line.strText;
            EXPECT_EQ(line.strText.find(kDevicePassword), std::string::npos) << line.strText;
            // The client's own line about its one failed frame is the transport's to mask; the
            // engine adds no other.
            if (line.strModule == "mrb" && line.strText.rfind("Failed to SendMsgToServer.", 0) == 0) {
                continue;
            }
            for (const std::string& strSecret : vecSecrets) {
                ASSERT_FALSE(strSecret.empty());
                EXPECT_EQ(line.strText.find(strSecret), std::string::npos) << line.strText;
            }
        }
    }
}

// The transport lost and re-made the link before the notification loop saw either event, so
// the server still reads as agreed on the first connection when the list runs: the list
// waits for the second connection's own agreement and goes out on that connection only.
TEST_F(UpgradeServerDevicesTest, AfterAReconnectionNoLoginGoesUnderTheEarlierAgreement) {
    const int32_t iHandle = ConnectAndAgree(*m_pServer, m_peer, m_events);
    CKeyWaitPolls polls(Tamber::CUpgradeServer::kKeyWaitPollMs, Tamber::CUpgradeServer::kKeyWaitPollMs);
    {
        CLoopBlocker notifyBlocker;
        m_transport.Lose(iHandle);
        ASSERT_EQ(m_transport.Establish(iHandle), 2u);
        Post<Tamber::details::CAddDevicesTask>(MakeDevices(3));
        ASSERT_TRUE(WaitUntil([&] { return !polls.Asked().empty(); }));
    }
    ASSERT_TRUE(m_transport.WaitForFrames(iHandle, 2));
    EXPECT_EQ(CFakeServerPeer::CommandOf(m_transport.Frames(iHandle)[1]), "EXCHANGE_PUBLICKEY");
    CFakeServerPeer second;
    m_transport.Text(iHandle, second.AnswerKeyRequest(m_transport.Frames(iHandle)[1], "SECOND-SECU-SID"));
    ASSERT_TRUE(m_transport.WaitForFrames(iHandle, 3));
    ASSERT_TRUE(DrainWorkThread());

    const std::vector<std::string> vecFrames = m_transport.Frames(iHandle);
    ASSERT_EQ(vecFrames.size(), 3u);
    EXPECT_EQ(m_transport.FrameConnections(iHandle), std::vector<uint32_t>({1, 2, 2}));
    const std::shared_ptr<Tamber::CMessage> pMessage = CFakeServerPeer::Parse(vecFrames[2]);
    ASSERT_TRUE(pMessage);
    EXPECT_EQ(pMessage->GetMessage().Command, "NOTIFY_DEVICE_ADD");
    EXPECT_EQ(pMessage->GetMessage().SecuID, "SECOND-SECU-SID");
    EXPECT_EQ(second.DecryptDataKey(pMessage->GetMessage().DataRandomKey).size(), 16u);
    EXPECT_TRUE(m_peer.DecryptDataKey(pMessage->GetMessage().DataRandomKey).empty());
}

// The server was disconnected and connected again (a modify, a refresh, the host's switch), and
// the new handle's connection came up before the notification loop saw the old handle's close:
// the server still reads as agreed on the old handle's connection when the list runs. The list
// waits for the new connection's own agreement and goes out on the new handle only.
TEST_F(UpgradeServerDevicesTest, AfterANewHandleNoLoginGoesUnderTheOldHandlesAgreement) {
    const int32_t iOld = ConnectAndAgree(*m_pServer, m_peer, m_events);
    CKeyWaitPolls polls(Tamber::CUpgradeServer::kKeyWaitPollMs, Tamber::CUpgradeServer::kKeyWaitPollMs);
    int32_t iNew = -1;
    {
        CLoopBlocker notifyBlocker;
        ASSERT_TRUE(m_pServer->Disconnect());
        ASSERT_TRUE(m_pServer->Connect());
        iNew = m_transport.LastHandle();
        ASSERT_NE(iNew, iOld);
        m_transport.Establish(iNew);
        Post<Tamber::details::CAddDevicesTask>(MakeDevices(3));
        // Waiting, or sent at once under what the server still reads as agreed.
        ASSERT_TRUE(WaitUntil([&] { return !polls.Asked().empty() || !m_transport.Frames(iNew).empty(); }));
        ASSERT_TRUE(m_transport.Frames(iNew).empty()) << "the list went out under the old handle's agreement";
    }
    ASSERT_TRUE(m_transport.WaitForFrames(iNew, 1));
    EXPECT_EQ(CFakeServerPeer::CommandOf(m_transport.Frames(iNew)[0]), "EXCHANGE_PUBLICKEY");
    CFakeServerPeer second;
    m_transport.Text(iNew, second.AnswerKeyRequest(m_transport.Frames(iNew)[0], "SECOND-SECU-SID"));
    ASSERT_TRUE(m_transport.WaitForFrames(iNew, 2));
    ASSERT_TRUE(DrainWorkThread());

    EXPECT_EQ(m_transport.Frames(iOld).size(), 1u);
    const std::vector<std::string> vecFrames = m_transport.Frames(iNew);
    ASSERT_EQ(vecFrames.size(), 2u);
    const std::shared_ptr<Tamber::CMessage> pMessage = CFakeServerPeer::Parse(vecFrames[1]);
    ASSERT_TRUE(pMessage);
    EXPECT_EQ(pMessage->GetMessage().Command, "NOTIFY_DEVICE_ADD");
    EXPECT_EQ(pMessage->GetMessage().SecuID, "SECOND-SECU-SID");
    EXPECT_EQ(second.DecryptDataKey(pMessage->GetMessage().DataRandomKey).size(), 16u);
    EXPECT_TRUE(m_peer.DecryptDataKey(pMessage->GetMessage().DataRandomKey).empty());
}

// The link goes and comes back while the list is being built, after its wait found the key
// agreed: the list goes out on the connection of that agreement or not at all. The error line
// of a user name too long to encrypt holds the work thread there while the transport
// reconnects.
TEST_F(UpgradeServerDevicesTest, AListGoesOutOnlyOnTheConnectionOfItsAgreement) {
    const int32_t iHandle = ConnectAndAgree(*m_pServer, m_peer, m_events);
    std::vector<orvanedesk::AddDeviceParam> vecDevices = MakeDevices(2);
    vecDevices[0].stLoginInfo.strUserName = std::string(1024, 'u');
    std::mutex mutex;
    std::condition_variable cv;
    bool bBuilding = false;
    bool bReconnected = false;
    Corvel::details::CLog& log = Corvel::CSingleton<Corvel::details::CLog>::Instance();
    log.SetCapture([&](const Corvel::details::CLog::Line& line) {
        if (line.strText != "Failt to encrtpt datakey.") {
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        bBuilding = true;
        cv.notify_all();
        cv.wait_for(lock, kDefaultTimeout, [&] { return bReconnected; });
    });
    Post<Tamber::details::CAddDevicesTask>(vecDevices);
    {
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(cv.wait_for(lock, kDefaultTimeout, [&] { return bBuilding; }));
    }
    m_transport.Lose(iHandle);
    m_transport.Establish(iHandle);
    {
        std::lock_guard<std::mutex> lock(mutex);
        bReconnected = true;
    }
    cv.notify_all();
    ASSERT_TRUE(DrainWorkThread());
    log.ResetCapture();

    for (const std::string& strFrame : m_transport.Frames(iHandle)) {
        EXPECT_NE(CFakeServerPeer::CommandOf(strFrame), "NOTIFY_DEVICE_ADD");
    }
    EXPECT_EQ(m_transport.RefusedSends(iHandle), 1);
}

TEST_F(UpgradeServerDevicesTest, WaitGivesUpAfterSixtyPollsOfHalfASecond) {
    const int32_t iHandle = ConnectUnanswered();
    CKeyWaitPolls polls;  // none waits: the test drives them
    TamberTest::CLogCapture logs;
    Post<Tamber::details::CAddDevicesTask>(MakeDevices(2));
    ASSERT_TRUE(logs.WaitFor(Level::kError, "Tamber", "2 devices dropped"));
    ASSERT_TRUE(DrainWorkThread());
    EXPECT_EQ(polls.Asked(), std::vector<int>(60, 500));
    EXPECT_EQ(m_transport.Frames(iHandle).size(), 1u);
}

// The first poll would last a minute: only the event ends it in time. Once the plug-in stops
// waiting, a later list does not wait at all.
TEST_F(UpgradeServerDevicesTest, TheWaitEndsAtOnceWhenItsLinkGoesOrWaitsEnd) {
    struct Case {
        const char* pszName;
        std::function<void(UpgradeServerDevicesTest&, int32_t)> end;
    };
    const std::vector<Case> vecCases = {
        {"disconnected", [](UpgradeServerDevicesTest& test, int32_t) { EXPECT_TRUE(test.m_pServer->Disconnect()); }},
        {"connection lost", [](UpgradeServerDevicesTest& test, int32_t iHandle) { test.m_transport.Lose(iHandle); }},
        {"closed by the server", [](UpgradeServerDevicesTest& test, int32_t iHandle) { test.m_transport.Close(iHandle); }},
        {"waits ended", [](UpgradeServerDevicesTest& test, int32_t) { test.m_pServer->EndKeyWaits(); }},
    };
    for (const Case& testCase : vecCases) {
        SCOPED_TRACE(testCase.pszName);
        RenewServer();
        const int32_t iHandle = ConnectUnanswered();
        CKeyWaitPolls polls(60000);
        TamberTest::CLogCapture logs;
        Post<Tamber::details::CAddDevicesTask>(MakeDevices(3));
        ASSERT_TRUE(WaitUntil([&] { return polls.Asked().size() == 1; }));
        testCase.end(*this, iHandle);
        ASSERT_TRUE(logs.WaitFor(Level::kError, "Tamber", "3 devices dropped", std::chrono::seconds(10)));
        ASSERT_TRUE(DrainWorkThread());
        EXPECT_EQ(polls.Asked().size(), 1u);
        EXPECT_EQ(m_transport.Frames(iHandle).size(), 1u);
    }

    // Ended waits stay ended, even on a link that is up.
    RenewServer();
    const int32_t iHandle = ConnectUnanswered();
    m_pServer->EndKeyWaits();
    CKeyWaitPolls polls(60000);
    TamberTest::CLogCapture logs;
    Post<Tamber::details::CAddDevicesTask>(MakeDevices(4));
    ASSERT_TRUE(logs.WaitFor(Level::kError, "Tamber", "4 devices dropped", std::chrono::seconds(10)));
    EXPECT_TRUE(polls.Asked().empty());
    EXPECT_EQ(m_transport.Frames(iHandle).size(), 1u);
}

TEST_F(UpgradeServerDevicesTest, TasksOfADeletedServerDoNothing) {
    const int32_t iHandle = ConnectAndAgree(*m_pServer, m_peer, m_events);
    {
        // The work thread is held so that all three tasks are queued while the server is still
        // valid and run only after Invalidate.
        CLoopBlocker workBlocker(WorkThread());
        Post<Tamber::details::CAddDevicesTask>(MakeDevices(1));
        Post<Tamber::details::CDelDevicesTask>(std::vector<std::string>({"DEV"}));
        Post<Tamber::details::CUpgradeDevicesTask>(std::vector<orvanedesk::DevUpdateParam>(1));
        m_pServer->Invalidate();
    }
    ASSERT_TRUE(DrainWorkThread());
    // Only the key request from before remains, so each of the three kinds of task checks the
    // server when it runs, not just when it is posted.
    EXPECT_EQ(m_transport.Frames(iHandle).size(), 1u);
}

}  // namespace
}  // namespace TamberTest
