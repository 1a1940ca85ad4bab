#include "EngineTest.h"

#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "support/Wait.h"

namespace TamberTest {

void CEngineTest::SetUp() {
    m_transport.Reset();
    EnsureDHGroup(512);
    ASSERT_TRUE(Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().Start());
}

void CEngineTest::TearDown() {
    EXPECT_TRUE(DrainWorkThread());
    Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().Stop();
    EXPECT_TRUE(DrainNotifyLoop());
}

bool CEngineTest::DrainWorkThread() {
    return Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().WaitForIdle(
        static_cast<int>(kDefaultTimeout.count()));
}

CEngineTest::ServerRef CEngineTest::MakeServer(const std::string& strGUID, bool bEnabled) {
    orvanedesk::ServerInfo stInfo;
    stInfo.strAddress = "127.0.0.1";
    stInfo.usPort = 9100;
    return ServerRef(new Tamber::CUpgradeServer(strGUID, "server one", stInfo, false, bEnabled));
}

int32_t CEngineTest::ConnectAndAgree(Tamber::CUpgradeServer& server, CFakeServerPeer& peer,
                                     CServerEventRecorder& events) {
    EXPECT_TRUE(server.Connect());
    // The handle is whichever one was created last, so no other server may connect between these
    // two calls.
    const int32_t iHandle = m_transport.LastHandle();
    m_transport.Establish(iHandle);
    EXPECT_TRUE(m_transport.WaitForFrames(iHandle, 1));
    const std::vector<std::string> vecFrames = m_transport.Frames(iHandle);
    // After a timed-out wait the list can be empty, and back() on it would be undefined. The empty
    // answer makes the check below fail instead.
    const std::string strAnswer = vecFrames.empty() ? std::string() : peer.AnswerKeyRequest(vecFrames.back());
    EXPECT_FALSE(strAnswer.empty());
    m_transport.Text(iHandle, strAnswer);
    // The recorder must already be an observer of this server, or the wait runs into its timeout.
    EXPECT_TRUE(events.WaitForType(orvanedesk::IAbstractUpgradeServerObserver::KeyExchanged));
    return iHandle;
}

void CServerTest::SetUp() {
    CEngineTest::SetUp();
    m_pServer = MakeServer();
    m_pServer->AddObserver(&m_events);
}

void CServerTest::TearDown() {
    // The observer goes first, while the server still exists; the server is released before the
    // base class stops the work thread.
    m_pServer->RemoveObserverSync(&m_events);
    m_pServer = nullptr;
    CEngineTest::TearDown();
}

void CServerTest::RenewServer() {
    m_pServer->RemoveObserverSync(&m_events);
    m_events.Clear();
    m_transport.Reset();
    m_pServer = MakeServer();
    m_pServer->AddObserver(&m_events);
}

int32_t CServerTest::ConnectUnanswered() {
    EXPECT_TRUE(m_pServer->Connect());
    const int32_t iHandle = m_transport.LastHandle();
    m_transport.Establish(iHandle);
    EXPECT_TRUE(m_transport.WaitForFrames(iHandle, 1));
    return iHandle;
}

}  // namespace TamberTest
