/*
 * Drives CWebSocketClient over CScriptedTransport, which records the client's calls and lets a
 * test play the transport's events on a thread of its choice. An event goes from Report through
 * the client's callback, which changes the connection state and logs on the reporting thread, and
 * is then posted to the notification loop, where the observer gets it. Tests therefore check state
 * at once but drain the loop through Delivered before they look at events. The scripted transport
 * is one instance shared by all tests, so each of them starts from a Reset. The later tests hold
 * loops still or race threads to pin down closing and destruction.
 */
#include "logical/NetworkComm/WebSocket/WebSocketClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedTransport.h"
#include "corvel/Log.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "foundation/ThreadCheck.h"
#include "logical/NetworkComm/WebSocket/DestroyWebSocketClientHandleTask.h"
#include "logical/NetworkComm/WebSocket/WebSocketClientErrors.h"
#include "support/LogCapture.h"
#include "support/LoopBlocker.h"
#include "support/Wait.h"

namespace {

using namespace std::chrono_literals;
using Tamber::CWebSocketClient;
using Tamber::IWebSocketClientObserver;
using Event = IWebSocketClientObserver::Param;
using Call = CScriptedTransport::Call;
using Level = Corvel::details::CLog::Level;

Corvel::Error::ErrorCode Code(int32_t iModule, int32_t iCode) {
    Corvel::Error::ErrorCode stError;
    stError.iModule = iModule;
    stError.iCode = iCode;
    return stError;
}

Tamber::CPluginWorkThread& WorkThread() { return Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance(); }

// Posts a task that puts its own thread's id into a promise, and blocks until it has run. The work
// thread must be started and must not be held by a CLoopBlocker, or the wait would not end.
std::thread::id WorkThreadId() {
    class CAskTask : public Corvel::CTask {
    public:
        explicit CAskTask(std::promise<std::thread::id>& promise) : m_promise(promise) {}
        void Run() override { m_promise.set_value(std::this_thread::get_id()); }

    private:
        std::promise<std::thread::id>& m_promise;
    };
    std::promise<std::thread::id> promise;
    WorkThread().PostTask(new CAskTask(promise));
    return promise.get_future().get();
}

// Keeps whole copies of the events. The notification loop adds them while the test's thread takes
// them, hence the lock on both sides.
class CRecordingObserver : public IWebSocketClientObserver {
public:
    void UpdateWebSocketClientState(const Param& stParam) override {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_vecEvents.push_back(stParam);
    }
    // Moving the vector out leaves the member empty, so a call returns just the events that came
    // in since the call before.
    std::vector<Event> Take() {
        std::lock_guard<std::mutex> lock(m_mtx);
        return std::move(m_vecEvents);
    }

private:
    std::mutex m_mtx;
    std::vector<Event> m_vecEvents;
};

class WebSocketClientTest : public ::testing::Test {
protected:
    // The handle of a connection closed by the server is destroyed by a task on this thread;
    // without it that Destroy would not be seen.
    static void SetUpTestSuite() { WorkThread().Start(); }
    static void TearDownTestSuite() { WorkThread().Stop(); }

    // The client's own tests call its work-thread sends from the test's thread.
    Tamber::ThreadCheck::CStandIn m_workThreadStandIn{Tamber::ThreadCheck::EThread::kWork};

    // The reset comes before the client is made, so connection numbers start from 1 and the
    // recorded calls are those of this client.
    void SetUp() override {
        m_transport.Reset();
        m_pClient = std::make_unique<CWebSocketClient>();
        m_pClient->AddObserver(&m_observer);
    }
    void TearDown() override {
        // Some tests destroy the client themselves, and then there is nothing left to do here.
        if (m_pClient) {
            m_pClient->RemoveObserverSync(&m_observer);
            m_pClient.reset();
        }
    }

    // A fresh client for the next case of a table.
    void StartOver() {
        // The order matters: the old client destroys its handle first, then SetUp resets the
        // transport, so that Destroy is not counted in the next case. Events and log lines left
        // over are dropped last.
        TearDown();
        SetUp();
        m_observer.Take();
        m_logs.Clear();
    }

    // What reached the observer once the notification loop has run everything posted so far.
    std::vector<Event> Delivered() {
        // Not for use while a CLoopBlocker holds the notification loop: the drain needs the loop
        // to run what is queued.
        EXPECT_TRUE(TamberTest::DrainNotifyLoop());
        return m_observer.Take();
    }

    // The client's log lines as "level text", in order.
    std::vector<std::string> ClientLogs() {
        // Only lines of module "mrb" are kept, and the capture is cleared afterwards, so a call
        // returns what was logged since the last one. Levels other than error and warning are
        // shown as "Info ".
        std::vector<std::string> vecLines;
        for (const auto& line : m_logs.Lines()) {
            if (line.strModule != "mrb") continue;
            const char* pszLevel = line.eLevel == Level::kError ? "Error " : line.eLevel == Level::kWarn ? "Warn " : "Info ";
            vecLines.push_back(pszLevel + line.strText);
        }
        m_logs.Clear();
        return vecLines;
    }

    // Connected to a server that has not answered yet; events and logs so far are dropped.
    int32_t Open() {
        // Nothing listens at this address and nothing has to: the scripted transport only records
        // the Create and Start, and the test plays the server's part.
        EXPECT_TRUE(m_pClient->ConnectServer("127.0.0.1", 15100));
        const int32_t iHandle = m_transport.Creates().back().iHandle;
        Delivered();
        ClientLogs();
        return iHandle;
    }
    // Makes a new handle with each call, through Open. IsConnected is checked before the loop is
    // drained, because the client sets that state on the reporting thread.
    int32_t Establish() {
        const int32_t iHandle = Open();
        m_transport.Report(iHandle, ESTABLISH_MSG);
        EXPECT_TRUE(m_pClient->IsConnected());
        Delivered();
        ClientLogs();
        return iHandle;
    }

    // Handle numbers go on growing over a Reset, so tests use the handle that Open or Establish
    // returned and not a fixed number. Connection numbers do start again and may be written out.
    CScriptedTransport& m_transport = CScriptedTransport::Instance();
    TamberTest::CLogCapture m_logs;
    CRecordingObserver m_observer;
    std::unique_ptr<CWebSocketClient> m_pClient;
};

TEST_F(WebSocketClientTest, ConnectServerCreatesAndStartsATransportClient) {
    ASSERT_TRUE(m_pClient->ConnectServer("10.1.2.3", 15100));

    const auto vecCreated = m_transport.Creates();
    ASSERT_EQ(vecCreated.size(), 1u);
    const auto& stParam = vecCreated[0].stParam;
    EXPECT_EQ(vecCreated[0].strUrl, "ws://10.1.2.3:15100");
    EXPECT_EQ(stParam.uiUrlLen, 19u);
    EXPECT_EQ(stParam.byAutoReconnect, 1);
    EXPECT_EQ(stParam.uiKeepAliveMs, 30000u);
    EXPECT_EQ(stParam.uiHandshakeTimeoutMs, 2000u);
    EXPECT_EQ(stParam.uiReconnectIntervalMs, 3000u);
    EXPECT_EQ(stParam.uiConnectTimeoutMs, 5000u);
    EXPECT_EQ(stParam.pfnCallback, &CWebSocketClient::ReceiveDataCallback);
    // The callback is a static function, so this pointer is how it finds the client that an event
    // belongs to.
    EXPECT_EQ(stParam.pUser, m_pClient.get());
    // Asks the transport to wait for an acknowledgement of the texts it delivers, which is what
    // holds a flooding server back.
    EXPECT_EQ(stParam.byAckTexts, 1);
    EXPECT_EQ(m_transport.CountCalls(Call::kStart, vecCreated[0].iHandle), 1u);

    // Open but not connected, and nothing to tell before the outcome.
    EXPECT_FALSE(m_pClient->IsHandleInvalid());
    EXPECT_FALSE(m_pClient->IsConnected());
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(WebSocketClientTest, MakeUrlBracketsIpv6LiteralsOnly) {
    struct Case {
        const char* pszAddress;
        unsigned short usPort;
        const char* pszUrl;
    };
    // An IPv6 address needs brackets because its own colons could not be told from the one before
    // the port. A colon alone does not decide it: "1:2" has one but is no IPv6 address and stays
    // bare. An empty address is passed through as well.
    const Case aCases[] = {
        {"127.0.0.1", 15100, "ws://127.0.0.1:15100"},
        {"::1", 15100, "ws://[::1]:15100"},
        {"fe80::20c:29ff:fe9a:1", 80, "ws://[fe80::20c:29ff:fe9a:1]:80"},
        {"::ffff:10.0.0.1", 7, "ws://[::ffff:10.0.0.1]:7"},
        {"upgrade.example.com", 65535, "ws://upgrade.example.com:65535"},
        {"1:2", 8080, "ws://1:2:8080"},  // no IPv6 literal: left as it is
        {"", 0, "ws://:0"},
    };
    for (const Case& c : aCases) {
        EXPECT_EQ(CWebSocketClient::MakeUrl(c.pszAddress, c.usPort), c.pszUrl) << c.pszAddress;
    }
}

TEST_F(WebSocketClientTest, ConnectServerWhileHoldingAHandleClosesItFirst) {
    const int32_t iOld = Open();
    ASSERT_TRUE(m_pClient->ConnectServer("127.0.0.1", 15101));
    const int32_t iNew = m_transport.Creates().back().iHandle;
    EXPECT_NE(iNew, iOld);

    const auto vecCalls = m_transport.Calls();
    ASSERT_GE(vecCalls.size(), 3u);
    // Five calls are recorded by now: Create and Start of the old handle, then Destroy, Create and
    // Start. The last three show that the old handle was gone before the new one was made.
    const Call& destroy = vecCalls[vecCalls.size() - 3];
    EXPECT_EQ(destroy.eKind, Call::kDestroy);
    EXPECT_EQ(destroy.iHandle, iOld);
    EXPECT_EQ(vecCalls[vecCalls.size() - 2].eKind, Call::kCreate);
    EXPECT_EQ(vecCalls.back().eKind, Call::kStart);
    EXPECT_EQ(vecCalls.back().iHandle, iNew);

    const auto vecEvents = Delivered();
    // The one event is the close of the old handle; the new one has nothing to report until the
    // transport does.
    ASSERT_EQ(vecEvents.size(), 1u);
    EXPECT_EQ(vecEvents[0].iType, IWebSocketClientObserver::CloseMsg);
}

// The caller learns of the failure twice: at once through the result and the last error, and later
// through an ErrorMsg event with the same code.
TEST_F(WebSocketClientTest, FailedCreationReportsTheTransportsError) {
    m_transport.FailNextCreate(42);
    EXPECT_FALSE(m_pClient->ConnectServer("1.2.3.4", 80));

    EXPECT_TRUE(m_pClient->IsHandleInvalid());
    EXPECT_EQ(Corvel::Error::GetLastError(), Tamber::TransportError(42));
    EXPECT_EQ(m_transport.Calls().size(), 1u);  // the Create, and no Start
    const auto vecEvents = Delivered();
    ASSERT_EQ(vecEvents.size(), 1u);
    EXPECT_EQ(vecEvents[0].iType, IWebSocketClientObserver::ErrorMsg);
    EXPECT_EQ(vecEvents[0].stError, Tamber::TransportError(42));
    EXPECT_EQ(ClientLogs(), std::vector<std::string>{"Error Failed to ConnectServer. url: ws://1.2.3.4:80, error code: 42."});
}

TEST_F(WebSocketClientTest, SendWithoutAnEstablishedConnectionSendsNothing) {
    struct Case {
        const char* pszName;
        std::function<void()> prepare;
    };
    const Case aCases[] = {
        {"no handle", [] {}},
        {"opened, not established", [this] { Open(); }},
        {"connection lost", [this] { m_transport.Report(Establish(), NO_TYPE); }},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        StartOver();
        c.prepare();
        // Preparing the last case logs a lost connection; those lines are dropped so that only the
        // refused sends are compared below.
        ClientLogs();
        Corvel::Error::SetLastError(Corvel::Error::kNoError);

        EXPECT_FALSE(m_pClient->SendMsgToServer("<Message/>"));
        EXPECT_EQ(Corvel::Error::GetLastError(), Tamber::kErrorNotConnected);
        // Cleared again, so that the second check cannot pass on the error the first send has
        // left.
        Corvel::Error::SetLastError(Corvel::Error::kNoError);
        // Number 1 was a real connection in the last case only. In all three the client refuses by
        // itself, with its own error, and the transport sees no send.
        EXPECT_FALSE(m_pClient->SendMsgToServer("<Message/>", 1));
        EXPECT_EQ(Corvel::Error::GetLastError(), Tamber::kErrorNotConnected);
        EXPECT_TRUE(m_transport.Sends().empty());
        const std::string strLog = "Error Connect is not establish.Failed to SendMsgToServer. msg: [ <Message/> ].";
        EXPECT_EQ(ClientLogs(), (std::vector<std::string>{strLog, strLog}));
    }
}

TEST_F(WebSocketClientTest, SendHandsTheWholeTextWithItsZeroByteToTheTransport) {
    const int32_t iHandle = Establish();
    // The length of 27 is 25 for the element, 1 for the line break and 1 for the zero byte.
    // Without it the string would end before that zero byte, which is part of the message.
    const std::string strMsg("<Message version=\"v1.0\"/>\n\0", 27);

    ASSERT_TRUE(m_pClient->SendMsgToServer(strMsg));
    auto vecSent = m_transport.Sends();
    ASSERT_EQ(vecSent.size(), 1u);
    EXPECT_EQ(vecSent[0].iHandle, iHandle);
    EXPECT_EQ(vecSent[0].iMsgType, 1);
    EXPECT_EQ(vecSent[0].iFinal, 1);
    EXPECT_EQ(vecSent[0].strBytes, strMsg);

    m_transport.FailSends(9);
    EXPECT_FALSE(m_pClient->SendMsgToServer(strMsg));
    EXPECT_EQ(Corvel::Error::GetLastError(), Tamber::TransportError(9));
    // In the log the line break is written as the two characters \n, which keeps the entry on one
    // line, and the zero byte is not shown.
    EXPECT_EQ(ClientLogs(), std::vector<std::string>{"Error Failed to SendMsgToServer. msg: [ <Message "
                                                     "version=\"v1.0\"/>\\n ], Error Code: [9]."});
}

TEST_F(WebSocketClientTest, EventsCarryTheTransportsConnectionNumber) {
    const int32_t iHandle = Open();
    EXPECT_EQ(m_pClient->GetConnectionId(), 0u);
    // The two numbers differ where a connection ends: NO_TYPE on connection 1 still posts 1, while
    // GetConnectionId is 0 from then on. A reconnection report posts nothing, so its uPosted is
    // not compared.
    struct Step {
        int32_t iType;
        uint32_t uPosted;   // uConnectionId of the posted event
        uint32_t uCurrent;  // GetConnectionId afterwards
    };
    const Step aSteps[] = {
        {ESTABLISH_MSG, 1, 1}, {TEXT_MSG, 1, 1}, {NO_TYPE, 1, 0},     {RECONN_SUCC, 0, 0},
        {ESTABLISH_MSG, 2, 2}, {TEXT_MSG, 2, 2}, {CLOSE_MSG, 2, 0},
    };
    for (const Step& step : aSteps) {
        SCOPED_TRACE("event type " + std::to_string(step.iType));
        // The payload matters for TEXT_MSG only, since an empty text would post no event.
        m_transport.Report(iHandle, step.iType, "x", 1);
        // Known on the reporting thread already, before the notification loop runs.
        EXPECT_EQ(m_pClient->GetConnectionId(), step.uCurrent);
        const auto vecEvents = Delivered();
        if (step.iType == RECONN_SUCC) {
            EXPECT_TRUE(vecEvents.empty());
            continue;
        }
        ASSERT_EQ(vecEvents.size(), 1u);
        EXPECT_EQ(vecEvents[0].uConnectionId, step.uPosted);
    }

    // The close of a disconnection names the connection it ended.
    const int32_t iNext = Establish();
    // The CLOSE_MSG above took the old handle, so Establish made a new one and opened connection 3
    // on it. This ends 3, and the next report opens 4; the numbering runs on over all handles.
    m_transport.Report(iNext, NO_TYPE);
    m_transport.Report(iNext, ESTABLISH_MSG);
    const uint32_t uOpen = m_transport.OpenConnection(iNext);
    ASSERT_NE(uOpen, 0u);
    EXPECT_EQ(m_pClient->GetConnectionId(), uOpen);
    Delivered();
    EXPECT_TRUE(m_pClient->DisconnectServer());
    // The number is 0 at once, yet the event below still names connection 4, so the client has to
    // keep the number for the event before it clears its state.
    EXPECT_EQ(m_pClient->GetConnectionId(), 0u);
    const auto vecEvents = Delivered();
    ASSERT_EQ(vecEvents.size(), 1u);
    EXPECT_EQ(vecEvents[0].iType, IWebSocketClientObserver::CloseMsg);
    EXPECT_EQ(vecEvents[0].uConnectionId, uOpen);
}

TEST_F(WebSocketClientTest, ABoundSendGoesOutOnItsOwnConnectionOnly) {
    const int32_t iHandle = Establish();
    const std::string strMsg("<Message/>\0", 11);
    ASSERT_TRUE(m_pClient->SendMsgToServer(strMsg, 1));

    // The link drops and comes back before the sender has heard of it.
    m_transport.Report(iHandle, NO_TYPE);
    m_transport.Report(iHandle, ESTABLISH_MSG);
    ClientLogs();
    // The client is connected again, on connection 2, so it passes the message on and the
    // transport refuses it for naming connection 1. That is why the error is the transport's, code
    // 3, and not kErrorNotConnected.
    EXPECT_FALSE(m_pClient->SendMsgToServer(strMsg, 1));
    EXPECT_EQ(Corvel::Error::GetLastError(), Tamber::TransportError(NET_ERR_NOT_CONNECTED));
    EXPECT_EQ(ClientLogs(), std::vector<std::string>{"Error Failed to SendMsgToServer. msg: [ <Message/> ], Error Code: [3]."});
    EXPECT_TRUE(m_pClient->SendMsgToServer(strMsg, 2));
    // The plain send takes whichever connection is open.
    EXPECT_TRUE(m_pClient->SendMsgToServer(strMsg));

    // The scripted transport records refused sends too, so there are four entries: three bound
    // ones and the plain one.
    const auto vecSent = m_transport.Sends();
    ASSERT_EQ(vecSent.size(), 4u);
    const std::pair<uint32_t, bool> aExpected[] = {{1, true}, {1, false}, {2, true}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("bound send " + std::to_string(i));
        EXPECT_TRUE(vecSent[i].bBound);
        EXPECT_EQ(vecSent[i].iHandle, iHandle);
        EXPECT_EQ(vecSent[i].uConnectionId, aExpected[i].first);
        EXPECT_EQ(vecSent[i].bAccepted, aExpected[i].second);
        EXPECT_EQ(vecSent[i].strBytes, strMsg);
    }
    EXPECT_FALSE(vecSent[3].bBound);
}

// The message is logged on two ways to fail, without a connection and after a refusal by the
// transport, and on both the contents of these three elements are replaced by ***.
TEST_F(WebSocketClientTest, AMessageThatCouldNotBeSentIsLoggedWithoutItsCredentials) {
    const std::string strMsg =
        "<Device><UserName>admin</UserName><Pwd>c2VjcmV0</Pwd><DataRandomKey>a2V5</DataRandomKey></Device>";
    const std::string strShown = "<Device><UserName>***</UserName><Pwd>***</Pwd><DataRandomKey>***</DataRandomKey></Device>";
    EXPECT_FALSE(m_pClient->SendMsgToServer(strMsg));
    EXPECT_EQ(ClientLogs(), std::vector<std::string>{"Error Connect is not establish.Failed to SendMsgToServer. msg: [ " +
                                                     strShown + " ]."});
    Establish();
    m_transport.FailSends(NET_ERR_CONNECTION_LOST);
    EXPECT_FALSE(m_pClient->SendMsgToServer(strMsg, 1));
    EXPECT_EQ(ClientLogs(), std::vector<std::string>{"Error Failed to SendMsgToServer. msg: [ " + strShown +
                                                     " ], Error Code: [10]."});
    // What went to the transport is the message itself.
    ASSERT_EQ(m_transport.Sends().size(), 1u);
    EXPECT_EQ(m_transport.Sends()[0].strBytes, strMsg);
}

// Without a handle a disconnection succeeds and does nothing: no call, no event. That also holds
// for the second of two in a row, so one connection gives one Destroy and one CloseMsg.
TEST_F(WebSocketClientTest, DisconnectServerClosesOnceAndOnlyWhatItHolds) {
    EXPECT_TRUE(m_pClient->DisconnectServer());
    EXPECT_TRUE(m_transport.Calls().empty());
    EXPECT_TRUE(Delivered().empty());

    const int32_t iHandle = Establish();
    EXPECT_TRUE(m_pClient->DisconnectServer());
    EXPECT_TRUE(m_pClient->DisconnectServer());
    EXPECT_EQ(m_transport.CountCalls(Call::kDestroy, iHandle), 1u);
    EXPECT_TRUE(m_pClient->IsHandleInvalid());
    EXPECT_FALSE(m_pClient->IsConnected());
    const auto vecEvents = Delivered();
    ASSERT_EQ(vecEvents.size(), 1u);
    EXPECT_EQ(vecEvents[0].iType, IWebSocketClientObserver::CloseMsg);
}

TEST_F(WebSocketClientTest, TransportEventsChangeStatePostAndLog) {
    constexpr int kNone = -1;
    struct Case {
        int32_t iType;
        bool bEstablishedBefore;
        int iPosted;  // ParamType, or kNone
        bool bConnectedAfter;
        size_t nStartsAfter;  // Start calls for the handle, the one of ConnectServer included
        std::vector<std::string> vecLogs;
    };
    // RECONN_SUCC makes the client start the same handle again, hence 2 starts: one from
    // ConnectServer and one from the event. The bare numbers are types the client does not act on;
    // it stays connected and neither posts nor logs.
    const Case aCases[] = {
        {ESTABLISH_MSG, false, IWebSocketClientObserver::EstablishMsg, true, 1, {"Info WebSocketClient ESTABLISH_MSG"}},
        // A record that gives no reason (the library's always do).
        {NO_TYPE, true, IWebSocketClientObserver::ErrorMsg, false, 1,
         {"Warn WebSocketClient connection failed. step: unknown, reason: unknown.", "Info WebSocketClient NO_TYPE"}},
        {RECONN_START, false, kNone, false, 1, {"Info WebSocketClient RECONN_START"}},
        {RECONN_SUCC, false, kNone, false, 2, {"Info WebSocketClient RECONN_SUCC"}},
        {0, true, kNone, true, 1, {}},
        {2, true, kNone, true, 1, {}},
        {9, true, kNone, true, 1, {}},
        {12, true, kNone, true, 1, {}},
        {15, true, kNone, true, 1, {}},
        {-2, true, kNone, true, 1, {}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE("event type " + std::to_string(c.iType));
        StartOver();
        const int32_t iHandle = c.bEstablishedBefore ? Establish() : Open();
        // The reporting thread's own last error is not the client's to touch.
        Corvel::Error::SetLastError(Code(5, 5));

        // Runs the client's callback on this very thread, so the state, the starts and the last
        // error can be checked without waiting.
        m_transport.Report(iHandle, c.iType);

        EXPECT_EQ(Corvel::Error::GetLastError(), Code(5, 5));
        EXPECT_EQ(m_pClient->IsConnected(), c.bConnectedAfter);
        // Even after NO_TYPE the handle is kept, since the transport reconnects on it; CLOSE_MSG
        // is what makes the client let go.
        EXPECT_FALSE(m_pClient->IsHandleInvalid());
        EXPECT_EQ(m_transport.CountCalls(Call::kStart, iHandle), c.nStartsAfter);
        const auto vecEvents = Delivered();
        if (c.iPosted == kNone) {
            EXPECT_TRUE(vecEvents.empty());
        } else {
            ASSERT_EQ(vecEvents.size(), 1u);
            EXPECT_EQ(vecEvents[0].iType, c.iPosted);
            EXPECT_EQ(vecEvents[0].stError, c.iPosted == IWebSocketClientObserver::ErrorMsg ? Tamber::kErrorNotConnected
                                                                                             : Corvel::Error::kNoError);
            EXPECT_TRUE(vecEvents[0].strText.empty());
        }
        EXPECT_EQ(ClientLogs(), c.vecLogs);
    }
}

TEST_F(WebSocketClientTest, TextEventsCarryTheTextUpToItsFirstZeroByte) {
    struct Case {
        const char* pszName;
        const char* pPayload;
        uint32_t uiLen;
        const char* pszText;  // nullptr: nothing posted, nothing logged
    };
    // The array has 7 characters before its own terminating zero. Report is given all 7, but the
    // text ends at the zero byte inside, after 3.
    static const char kWithZero[] = "abc\0def";
    static const char kLonger[] = "abcdef";  // only 3 of its bytes are the payload
    // The second case shows that the length is respected where no zero byte follows: 3 of 6
    // characters arrive. A length of 0 or a null payload counts as no text, whatever the other
    // value says.
    const Case aCases[] = {
        {"zero byte inside", kWithZero, 7, "abc"},
        {"no terminating zero", kLonger, 3, "abc"},
        {"empty", kLonger, 0, nullptr},
        {"no payload", nullptr, 5, nullptr},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        StartOver();
        const int32_t iHandle = Establish();
        m_transport.Report(iHandle, TEXT_MSG, c.pPayload, c.uiLen);
        const auto vecEvents = Delivered();
        if (c.pszText == nullptr) {
            EXPECT_TRUE(vecEvents.empty());
            EXPECT_TRUE(ClientLogs().empty());
        } else {
            ASSERT_EQ(vecEvents.size(), 1u);
            EXPECT_EQ(vecEvents[0].iType, IWebSocketClientObserver::TextMsg);
            EXPECT_EQ(vecEvents[0].strText, c.pszText);
            EXPECT_EQ(ClientLogs(), std::vector<std::string>{"Info WebSocketClient TEXT_MSG"});
        }
        EXPECT_TRUE(m_pClient->IsConnected());
    }
}

// The time of the acknowledgement is the point. Given too early it would let texts pile up in the
// queue, and left out for a dropped event it would keep the transport waiting.
TEST_F(WebSocketClientTest, EachTextIsAcknowledgedOnceItsEventHasRunOrBeenDropped) {
    struct Case {
        const char* pszName;
        bool bDestroyClientFirst;  // the queued events are dropped unrun
    };
    for (const Case& c : {Case{"events run", false}, Case{"events dropped", true}}) {
        SCOPED_TRACE(c.pszName);
        StartOver();
        const int32_t iHandle = Establish();
        // Moves on to a second connection, so that an acknowledgement with a wrong or fixed number
        // would show below.
        m_transport.Report(iHandle, NO_TYPE);
        m_transport.Report(iHandle, ESTABLISH_MSG);  // connection 2
        Delivered();
        {
            TamberTest::CLoopBlocker blockNotify;
            m_transport.Report(iHandle, TEXT_MSG, "first", 5);
            m_transport.Report(iHandle, TEXT_MSG, "second", 6);
            // Nothing is passed on for these, so they are done with at once.
            m_transport.Report(iHandle, TEXT_MSG, "empty", 0);
            m_transport.Report(iHandle, TEXT_MSG, nullptr, 4);
            // These two are for the empty text and the null payload; "first" and "second" are
            // still queued, as the loop is held.
            EXPECT_EQ(m_transport.Acks().size(), 2u);
            if (c.bDestroyClientFirst) {
                m_pClient->RemoveObserverSync(&m_observer);
                m_pClient.reset();
            }
            // The queued texts are still the consumer's.
            EXPECT_EQ(m_transport.Acks().size(), 2u);
        }
        const auto vecEvents = Delivered();
        EXPECT_EQ(vecEvents.size(), c.bDestroyClientFirst ? 0u : 2u);
        // All four are there: two given at once, and two once the loop had run or dropped the
        // queued events. In the second case the client is gone by then, so the handle and
        // connection number must travel with the event.
        const auto vecAcks = m_transport.Acks();
        ASSERT_EQ(vecAcks.size(), 4u);
        for (const auto& stAck : vecAcks) {
            EXPECT_EQ(stAck.iHandle, iHandle);
            EXPECT_EQ(stAck.uConnectionId, 2u);
        }
    }
}

TEST_F(WebSocketClientTest, CallbackWithoutHandleRecordOrClientDoesNothing) {
    const int32_t iHandle = Open();
    NET_WEBSOCKETCLIENT_MSG stMsg{};
    stMsg.iMsgType = ESTABLISH_MSG;
    // Each of the three calls leaves out one thing: a valid handle, the record, the client. The
    // record says ESTABLISH_MSG, so a call that was not ignored would show up as a connected
    // client.
    m_transport.CallCallback(iHandle, -1, &stMsg, m_pClient.get());
    m_transport.CallCallback(iHandle, iHandle, nullptr, m_pClient.get());
    m_transport.CallCallback(iHandle, iHandle, &stMsg, nullptr);
    EXPECT_FALSE(m_pClient->IsConnected());
    EXPECT_TRUE(Delivered().empty());
    EXPECT_TRUE(ClientLogs().empty());
}

// The transport's Destroy waits for a running report to end. Calling it from inside the close
// report would make the report wait for itself, so the handle is passed to the work thread.
TEST_F(WebSocketClientTest, ServerCloseLetsGoOfTheHandleAtOnceAndDestroysItOnTheWorkThread) {
    // Has to be asked before the work thread is held below, because the answer comes from a task
    // on it.
    const std::thread::id workThread = WorkThreadId();
    const int32_t iHandle = Establish();
    {
        TamberTest::CLoopBlocker blockWork(WorkThread());
        m_transport.Report(iHandle, CLOSE_MSG);
        EXPECT_TRUE(m_pClient->IsHandleInvalid());
        EXPECT_FALSE(m_pClient->IsConnected());
        // The client has already let go of the handle, but the task that destroys it cannot run
        // while the work thread is held.
        EXPECT_EQ(m_transport.CountCalls(Call::kDestroy, iHandle), 0u);
    }
    ASSERT_TRUE(TamberTest::WaitUntil([&] { return m_transport.CountCalls(Call::kDestroy, iHandle) == 1; }));
    for (const Call& call : m_transport.Calls()) {
        if (call.eKind == Call::kDestroy) {
            EXPECT_EQ(call.thread, workThread);
        }
    }
    const auto vecEvents = Delivered();
    ASSERT_EQ(vecEvents.size(), 1u);
    EXPECT_EQ(vecEvents[0].iType, IWebSocketClientObserver::CloseMsg);
    EXPECT_EQ(ClientLogs(), std::vector<std::string>{"Info WebSocketClient CLOSE_MSG"});

    // A late reconnection report must not start handle -1 (nor the closed one).
    m_transport.Report(iHandle, RECONN_SUCC);
    // The client no longer holds a handle, so a start made without checking would be one of -1.
    EXPECT_EQ(m_transport.CountCalls(Call::kStart, -1), 0u);
    EXPECT_EQ(m_transport.CountCalls(Call::kStart, iHandle), 1u);
    // And a disconnection afterwards has nothing left to destroy.
    EXPECT_TRUE(m_pClient->DisconnectServer());
    EXPECT_TRUE(Delivered().empty());
}

// The close report and DisconnectServer both want to take the handle. Whichever comes first must
// be the only one to destroy it and to post CloseMsg; the other finds nothing. Many rounds are run
// because the winner changes with the timing.
TEST_F(WebSocketClientTest, CloseReportAndDisconnectRacingDestroyTheHandleOnce) {
    for (int i = 0; i < 200; ++i) {
        const int32_t iHandle = Establish();
        std::atomic<bool> bGo{false};
        std::thread transportThread([&] {
            // Both threads spin on the flag so that they set off as close together as possible.
            while (!bGo) {
            }
            m_transport.Report(iHandle, CLOSE_MSG);
        });
        std::thread guiThread([&] {
            const Tamber::ThreadCheck::CStandIn guiStandIn(Tamber::ThreadCheck::EThread::kGui);
            while (!bGo) {
            }
            m_pClient->DisconnectServer();
        });
        bGo = true;
        transportThread.join();
        guiThread.join();
        // If the close report won, its Destroy is a task on the work thread and may still be
        // queued after both joins.
        ASSERT_TRUE(WorkThread().WaitForIdle(20000));

        ASSERT_EQ(m_transport.CountCalls(Call::kDestroy, iHandle), 1u) << "round " << i;
        const auto vecEvents = Delivered();
        ASSERT_EQ(vecEvents.size(), 1u) << "round " << i;
        EXPECT_EQ(vecEvents[0].iType, IWebSocketClientObserver::CloseMsg);
        EXPECT_TRUE(m_pClient->IsHandleInvalid());
    }
}

TEST_F(WebSocketClientTest, DestructionDropsEveryQueuedEventItsCloseIncluded) {
    const int32_t iHandle = Establish();
    {
        TamberTest::CLoopBlocker blockNotify;
        m_transport.Report(iHandle, TEXT_MSG, "late", 4);
        m_pClient.reset();  // the observer stays registered: only the drop keeps it quiet
        // The handle is destroyed within the client's destructor, without any help from the held
        // notification loop.
        EXPECT_EQ(m_transport.CountCalls(Call::kDestroy, iHandle), 1u);
    }
    // The loop has been released by now, so the text and the close had their chance to run and
    // would have been recorded.
    EXPECT_TRUE(Delivered().empty());
}

// An observer that stays in its call until the client's destruction has begun.
class CSlowObserver : public IWebSocketClientObserver {
public:
    // The weak pointer turns null when the client's destruction begins, which lets the observer
    // notice it without keeping the client alive.
    explicit CSlowObserver(const Corvel::CWeakPtr<CWebSocketClient>& pClient) : m_pClient(pClient) {}
    void UpdateWebSocketClientState(const Param&) override {
        m_bInside = true;
        // The wait has a time limit, so the result is kept: false means that the client was not
        // being destroyed while this call ran.
        m_bSawDestruction = TamberTest::WaitUntil([&] { return m_pClient.get() == nullptr; });
        m_bDone = true;
    }

    const Corvel::CWeakPtr<CWebSocketClient> m_pClient;
    // Atomic because the notification loop sets these while other threads read them.
    std::atomic<bool> m_bInside{false};
    std::atomic<bool> m_bSawDestruction{false};
    std::atomic<bool> m_bDone{false};
};

TEST_F(WebSocketClientTest, DestructionWaitsForANotificationRunningOnTheLoop) {
    const int32_t iHandle = Establish();
    CSlowObserver slowObserver(m_pClient->GetMethodFactory().GetWeakPtr());
    m_pClient->AddObserver(&slowObserver);
    m_transport.Report(iHandle, TEXT_MSG, "x", 1);
    // The client may be destroyed only once the loop is inside the observer; before that the event
    // would just be dropped and nothing would have to be waited for.
    ASSERT_TRUE(TamberTest::WaitUntil([&] { return slowObserver.m_bInside.load(); }));

    // Another thread destroys the client while its notification runs on the loop.
    bool bObserverDoneFirst = false;
    std::thread destroyer([&] {
        m_pClient.reset();
        // Read directly after the destructor has returned, so it is true only if the destructor
        // waited for the observer's call to end.
        bObserverDoneFirst = slowObserver.m_bDone.load();
    });
    destroyer.join();
    // Shows that the two did overlap: the destruction began while the observer was still in its
    // call.
    EXPECT_TRUE(slowObserver.m_bSawDestruction.load());
    EXPECT_TRUE(bObserverDoneFirst);
    EXPECT_TRUE(TamberTest::DrainNotifyLoop());
}

// A close report that has taken the handle leaves the destructor nothing to close, yet it is still
// running inside the client. The destructor has to wait for it all the same, or the report would
// go on in a destroyed object.
TEST(WebSocketClientDestruction, WaitsForACloseReportThatTookTheHandle) {
    Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().Start();
    CScriptedTransport& transport = CScriptedTransport::Instance();
    transport.Reset();
    auto pClient = std::make_unique<CWebSocketClient>();
    ASSERT_TRUE(pClient->ConnectServer("127.0.0.1", 15100));
    const int32_t iHandle = transport.Creates().back().iHandle;
    transport.Report(iHandle, ESTABLISH_MSG);

    // The close report's last step, its log line, stays until the client's destruction has
    // begun.
    const Corvel::CWeakPtr<CWebSocketClient> pWeakClient = pClient->GetMethodFactory().GetWeakPtr();
    std::atomic<bool> bInside{false};
    std::atomic<bool> bSawDestruction{false};
    std::atomic<bool> bReportDone{false};
    auto& log = Corvel::CSingleton<Corvel::details::CLog>::Instance();
    // The capture function runs on the thread that logs, so waiting in it holds the close report
    // at that line. Other lines pass straight through.
    log.SetCapture([&](const Corvel::details::CLog::Line& line) {
        if (line.strText != "WebSocketClient CLOSE_MSG") return;
        bInside = true;
        bSawDestruction = TamberTest::WaitUntil([&] { return pWeakClient.get() == nullptr; });
        bReportDone = true;
    });
    std::thread transportThread([&] { transport.Report(iHandle, CLOSE_MSG); });
    // Kept in a variable and asserted only after the join: an assertion that returned here would
    // destroy a thread that can still be joined, which ends the program.
    const bool bReportInside = TamberTest::WaitUntil([&] { return bInside.load(); });
    pClient.reset();
    // Taken before the join, because afterwards the report is done in any case and the value would
    // prove nothing.
    const bool bReportDoneFirst = bReportDone.load();
    transportThread.join();
    // The function refers to local variables, so it must be taken out before they go.
    log.ResetCapture();
    ASSERT_TRUE(bReportInside);
    EXPECT_TRUE(bSawDestruction.load());
    EXPECT_TRUE(bReportDoneFirst);
    // The report passed the handle to the work thread, so its Destroy is certain to be recorded
    // only when that thread is idle.
    ASSERT_TRUE(Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().WaitForIdle(20000));
    EXPECT_EQ(transport.CountCalls(Call::kDestroy, iHandle), 1u);
}

TEST(DestroyWebSocketClientHandleTask, DestroysItsHandleOnceRunOrNot) {
    CScriptedTransport& transport = CScriptedTransport::Instance();
    transport.Reset();

    // Run destroys the handle and the destructor must then leave it alone, so running and deleting
    // the task makes one call. The numbers 501 and 502 need no Create, as the transport records a
    // Destroy of any handle.
    auto* pRun = new Tamber::details::CDestroyWebSocketClientHandleTask(501);
    pRun->Run();
    delete pRun;
    EXPECT_EQ(transport.CountCalls(Call::kDestroy, 501), 1u);

    // Dropped unrun by a loop that stopped first.
    delete new Tamber::details::CDestroyWebSocketClientHandleTask(502);
    // Here the destructor does the work, so a handle is not leaked when its task is deleted
    // without having run.
    EXPECT_EQ(transport.CountCalls(Call::kDestroy, 502), 1u);

    // For -1, which stands for no handle, neither Run nor the destructor calls the transport; the
    // total stays at the two calls made above.
    Tamber::details::CDestroyWebSocketClientHandleTask(-1).Run();
    EXPECT_EQ(transport.Calls().size(), 2u);
}

}  // namespace
