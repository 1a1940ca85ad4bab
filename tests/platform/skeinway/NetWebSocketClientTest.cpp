/*
 * Drives the WebSocket client's C interface against a Python peer, and in one test against an
 * in-process server that completes the handshake and then reads nothing. The usual path is to
 * create a handle on a recorder, start it, send the peer a text command and wait for the events or
 * the answer that follow. Outcomes of a connection arrive as events, while a refused call returns
 * 0 or -1 and leaves its reason in NET_UTILS_GetLastError, read straight after it. Recorders keep
 * their whole history, so expected counts include earlier greetings and connections.
 */
#include "skeinway/NetWebSocketClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/crc.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EventRecorder.h"
#include "PythonPeer.h"
#include "TestClient.h"

namespace {

using namespace std::chrono_literals;

// The peer's test pattern.
std::string Pattern(size_t n) {
    static const std::string kPattern = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string strText;
    // The last append is cut to what is still missing: for n = 40 the first pass adds all 36
    // characters and the second adds min(36, 4) = 4, ending in "abcd".
    strText.reserve(n);
    while (strText.size() < n) strText.append(kPattern, 0, std::min(kPattern.size(), n - strText.size()));
    return strText;
}

// What the peer answers to "INFO ..." sent with SendText.
std::string InfoAnswer(const std::string& strText) {
    boost::crc_32_type crc;
    // The extra byte is the terminating zero that SendText puts on the wire, and c_str()
    // guarantees it can be read. "INFO hi" has 7 characters, so the peer must answer len=8 with
    // zeros=1, and the checksum covers the zero too.
    crc.process_bytes(strText.c_str(), strText.size() + 1);
    return "INFO len=" + std::to_string(strText.size() + 1) + " zeros=1 crc=" + std::to_string(crc.checksum()) +
           " frames=1";
}

std::vector<int32_t> TypesOf(const CEventRecorder::Events& events) {
    std::vector<int32_t> vecTypes;
    for (const auto& e : events) vecTypes.push_back(e.iType);
    return vecTypes;
}

// The number of the handle's nth established connection (from 1); 0 when there is none.
uint32_t ConnectionOf(const CEventRecorder::Events& events, int32_t iHandle, size_t nth = 1) {
    for (const RecordedEvent& e : events) {
        // The countdown comes last in the condition, so short-circuiting lowers nth just for
        // matching events. With nth = 2 the first match takes it to 1 and the second to 0, which
        // returns that second connection.
        if (e.iHandle == iHandle && e.iType == ESTABLISH_MSG && --nth == 0) return e.uiConnectionId;
    }
    return 0;
}

// Starts the handle again whenever the library reports the server reachable, as the plug-in does.
void RestartOnReconnect(CEventRecorder& recorder) {
    // The hook captures nothing, so it can outlive this function. Install it before the peer goes
    // away, or a RECONN_SUCC could pass with nobody starting the handle again.
    recorder.SetHook([](const RecordedEvent& e) {
        if (e.iType == RECONN_SUCC) NET_WEBSOCKETCLIENT_Start(e.iHandle);
    });
}

class SkeinwayPeerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_peer.Start()) << "the Python WebSocket peer did not start"; }
    // Runs after a failed ASSERT as well, and ends the handles while m_recorder, their user
    // pointer, still exists. A handle that the test has already destroyed merely gives 0 here.
    void TearDown() override {
        for (int32_t iHandle : m_vecHandles) NET_WEBSOCKETCLIENT_Destroy(iHandle);
    }

    // A client of m_recorder, destroyed at the end of the test.
    int32_t Create(const std::string& strUrl, const ClientOptions& stOptions = {}) {
        const int32_t iHandle = CreateClient(strUrl, m_recorder, stOptions);
        // The fatal ASSERT macros need a function returning void, so the helpers that return a
        // handle use EXPECT and the test goes on after a failure.
        EXPECT_NE(iHandle, -1);
        m_vecHandles.push_back(iHandle);
        return iHandle;
    }

    // A started client of the peer, established and greeted.
    int32_t Connect(const ClientOptions& stOptions = {}, const std::string& strPath = "/") {
        const int32_t iHandle = Create(Url("127.0.0.1", m_peer.GetPort(), strPath), stOptions);
        EXPECT_EQ(NET_WEBSOCKETCLIENT_Start(iHandle), 1);
        // The wait names the handle, because events of other clients on the same recorder would
        // otherwise satisfy it. Waiting for the greeting too means that a test's own answers start
        // at index 1 of the handle's texts.
        EXPECT_TRUE(m_recorder.WaitForCount(ESTABLISH_MSG, 1, iHandle));
        EXPECT_TRUE(WaitForText(m_recorder, iHandle, "hello " + strPath));
        return iHandle;
    }

    CPythonPeer m_peer;
    CEventRecorder m_recorder;
    std::vector<int32_t> m_vecHandles;
};

TEST_F(SkeinwayPeerTest, HandshakeThenTextBothWaysWithOneTrailingZero) {
    const int32_t iHandle = Connect({}, "/upgrade");

    const auto events = m_recorder.GetEvents();
    // Guards the two indexed accesses below; Connect waits for both events, but its EXPECTs do not
    // stop the test when one is missing.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].iType, ESTABLISH_MSG);
    EXPECT_EQ(events[0].iHandle, iHandle);
    EXPECT_EQ(events[0].iError, NET_ERR_NONE);
    EXPECT_TRUE(events[0].strPayload.empty());
    // The payload is the frame's bytes alone: no terminating zero is added.
    EXPECT_EQ(events[1].strPayload, "hello /upgrade");

    ASSERT_EQ(SendText(iHandle, "INFO hi"), 1);
    EXPECT_TRUE(WaitForText(m_recorder, iHandle, InfoAnswer("INFO hi")));
    EXPECT_EQ(NET_WEBSOCKETCLIENT_Destroy(iHandle), 1);
}

TEST_F(SkeinwayPeerTest, CarriesFourMebibytesEachWay) {
    const int32_t iHandle = Connect();
    constexpr size_t kBytes = 4u * 1024u * 1024u;

    const std::string strBig = "INFO " + Pattern(kBytes);
    ASSERT_EQ(SendText(iHandle, strBig), 1);
    EXPECT_TRUE(WaitForText(m_recorder, iHandle, InfoAnswer(strBig)));

    ASSERT_EQ(SendText(iHandle, "BIG " + std::to_string(kBytes)), 1);
    // Three texts are due on this handle: the greeting, the INFO answer and the pattern, which is
    // therefore at index 2.
    ASSERT_TRUE(m_recorder.WaitUntil(
        [&](const CEventRecorder::Events& events) { return TextsOf(events, iHandle).size() >= 3; }));
    const auto vecTexts = TextsOf(m_recorder.GetEvents(), iHandle);
    // Compared inside EXPECT_TRUE so that a mismatch prints the size received and not two strings
    // of 4 MiB.
    EXPECT_TRUE(vecTexts[2] == Pattern(kBytes)) << "received " << vecTexts[2].size() << " bytes";
}

// Far over the 16 MiB that the WebSocket library takes by default, under the 64 MiB limit.
TEST_F(SkeinwayPeerTest, ReceivesAMessageOfTwentyFourMebibytes) {
    const int32_t iHandle = Connect();
    constexpr size_t kBytes = 24u * 1024u * 1024u;
    ASSERT_EQ(SendText(iHandle, "BIG " + std::to_string(kBytes)), 1);
    ASSERT_TRUE(m_recorder.WaitUntil(
        [&](const CEventRecorder::Events& events) { return TextsOf(events, iHandle).size() >= 2; }));
    // No INFO was sent here, so the pattern directly follows the greeting, at index 1.
    const auto vecTexts = TextsOf(m_recorder.GetEvents(), iHandle);
    EXPECT_TRUE(vecTexts[1] == Pattern(kBytes)) << "received " << vecTexts[1].size() << " bytes";
    EXPECT_EQ(CEventRecorder::Count(m_recorder.GetEvents(), NO_TYPE), 0u);
}

// Binary messages are no part of the link: the text sent after one is the next event.
TEST_F(SkeinwayPeerTest, BinaryMessagesAreDropped) {
    const int32_t iHandle = Connect();
    ASSERT_EQ(SendText(iHandle, "BINARY bytes"), 1);
    // Messages of one connection arrive in order, so once this text is here the binary message has
    // already been dealt with and no timed wait is needed.
    ASSERT_TRUE(WaitForText(m_recorder, iHandle, "after bytes"));
    EXPECT_EQ(TextsOf(m_recorder.GetEvents(), iHandle), (std::vector<std::string>{"hello /", "after bytes"}));
    EXPECT_EQ(m_recorder.GetEvents().size(), 3u);  // ESTABLISH_MSG and the two texts
}

TEST_F(SkeinwayPeerTest, AnswersTheServersPings) {
    const int32_t iHandle = Connect();
    ASSERT_EQ(SendText(iHandle, "PING 5"), 1);
    EXPECT_TRUE(WaitForText(m_recorder, iHandle, "PONGS 5"));
}

TEST_F(SkeinwayPeerTest, ServerCloseGivesCloseMsgAndNothingAfter) {
    const int32_t iHandle = Connect();
    ASSERT_EQ(SendText(iHandle, "CLOSE"), 1);
    ASSERT_TRUE(m_recorder.WaitForCount(CLOSE_MSG, 1, iHandle));
    // Checked for zero first, because ConnectionOf returns 0 when it finds no connection and two
    // zeros would pass the comparison below.
    EXPECT_NE(m_recorder.GetEvents().back().uiConnectionId, 0u);
    EXPECT_EQ(m_recorder.GetEvents().back().uiConnectionId, ConnectionOf(m_recorder.GetEvents(), iHandle));

    // Ten reconnection intervals: a handle that wrongly retried would report RECONN_START.
    EXPECT_TRUE(m_recorder.NothingFor(1000ms));
    EXPECT_EQ(CEventRecorder::Count(m_recorder.GetEvents(), NO_TYPE), 0u);

    // A close by the server is final for the handle: sending and starting both fail with
    // NET_ERR_CLOSED, and Destroy is what still succeeds. After NO_TYPE, in contrast, the handle
    // can be started again.
    EXPECT_EQ(SendText(iHandle, "ECHO late"), 0);
    EXPECT_EQ(NET_UTILS_GetLastError(), NET_ERR_CLOSED);
    EXPECT_EQ(NET_WEBSOCKETCLIENT_Start(iHandle), 0);
    EXPECT_EQ(NET_UTILS_GetLastError(), NET_ERR_CLOSED);
    EXPECT_EQ(NET_WEBSOCKETCLIENT_Destroy(iHandle), 1);
}

TEST_F(SkeinwayPeerTest, ServerAbsentAtStartIsRetriedUntilItComes) {
    // Kept so that the peer can come back on the port that the handle's URL names.
    const uint16_t usPort = m_peer.GetPort();
    m_peer.Kill();
    RestartOnReconnect(m_recorder);
    constexpr auto kInterval = 200ms;

    // The first option turns reconnection on and the fourth is its interval in milliseconds, which
    // has to agree with kInterval.
    const int32_t iHandle = Create(Url("127.0.0.1", usPort), {1, 0, 0, 200, 0});
    ASSERT_EQ(NET_WEBSOCKETCLIENT_Start(iHandle), 1);
    ASSERT_TRUE(m_recorder.WaitForCount(RECONN_START, 3));

    auto events = m_recorder.GetEvents();
    EXPECT_EQ(events[0].iType, NO_TYPE);
    EXPECT_EQ(events[0].iError, NET_ERR_CONNECT_FAILED);
    EXPECT_EQ(events[0].strFailedStep, "connect");
    EXPECT_FALSE(events[0].strReason.empty());
    // No connection was established: the failure and the attempts belong to none.
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].uiConnectionId, 0u) << "event " << i;
    for (size_t i = 1; i < events.size(); ++i) {
        EXPECT_EQ(events[i].iType, RECONN_START) << "event " << i;
        // Times are taken when an event is recorded, so a late record of the earlier event
        // shortens the gap; 20 ms of slack accepts anything from 180 ms. Starting at i = 1 also
        // checks that the first attempt waits a full interval after the failure.
        EXPECT_GE(events[i].at - events[i - 1].at, kInterval - 20ms) << "event " << i;
    }

    ASSERT_TRUE(m_peer.Start("127.0.0.1", usPort));
    ASSERT_TRUE(m_recorder.WaitForCount(ESTABLISH_MSG, 1));
    // The failure, the attempts, the one that reached the server, the connection.
    const auto vecTypes = TypesOf(m_recorder.GetEvents());
    const auto itEstablished = std::find(vecTypes.begin(), vecTypes.end(), ESTABLISH_MSG);
    // The shortest valid history is NO_TYPE, three RECONN_START (awaited above) and RECONN_SUCC,
    // which puts ESTABLISH_MSG at index 5.
    ASSERT_GE(itEstablished - vecTypes.begin(), 5);
    EXPECT_EQ(*(itEstablished - 1), RECONN_SUCC);
    EXPECT_EQ(vecTypes.front(), NO_TYPE);
    // The range leaves out the failure at the front and, its end being exclusive, the RECONN_SUCC
    // just before the connection.
    EXPECT_TRUE(std::all_of(vecTypes.begin() + 1, itEstablished - 1, [](int32_t t) { return t == RECONN_START; }));
    EXPECT_NE(m_recorder.GetEvents()[static_cast<size_t>(itEstablished - vecTypes.begin())].uiConnectionId, 0u);
}

// A connection's number is its own in the whole process: after a reconnection, or on another
// handle, an event or a bound frame of an earlier connection cannot pass for a later one's.
TEST_F(SkeinwayPeerTest, EveryConnectionOfTheProcessHasItsOwnNumberAndBoundSendsStayOnIt) {
    RestartOnReconnect(m_recorder);
    const int32_t iHandle = Connect({1, 0, 0, 100, 0});
    const uint16_t usPort = m_peer.GetPort();
    m_peer.Kill();
    // Makes sure that the client has noticed the loss and begun its cycle before the peer returns.
    ASSERT_TRUE(m_recorder.WaitForCount(RECONN_START, 1));
    ASSERT_TRUE(m_peer.Start("127.0.0.1", usPort));
    ASSERT_TRUE(m_recorder.WaitForCount(ESTABLISH_MSG, 2));
    // Waits for the second greeting, so that the history checked below holds a text of each
    // connection.
    ASSERT_TRUE(m_recorder.WaitUntil(
        [&](const CEventRecorder::Events& events) { return TextsOf(events, iHandle).size() >= 2; }));
    const uint32_t uFirst = ConnectionOf(m_recorder.GetEvents(), iHandle, 1);
    const uint32_t uSecond = ConnectionOf(m_recorder.GetEvents(), iHandle, 2);
    EXPECT_NE(uFirst, 0u);
    EXPECT_GT(uSecond, uFirst);

    // Every event of a connection carries its number; the cycle in between belongs to none.
    uint32_t uExpected = uFirst;
    for (const RecordedEvent& e : m_recorder.GetEvents()) {
        SCOPED_TRACE("event type " + std::to_string(e.iType));
        if (e.iType == RECONN_START || e.iType == RECONN_SUCC) {
            EXPECT_EQ(e.uiConnectionId, 0u);
        } else {
            EXPECT_EQ(e.uiConnectionId, uExpected);
            // The expectation moves on after the check, since the loss still belongs to the
            // connection it ended. The numbers run first (established, greeting, NO_TYPE), then 0
            // through the reconnection cycle, then second.
            if (e.iType == NO_TYPE) uExpected = uSecond;
        }
    }

    // A new handle's first connection follows every connection made before it.
    const int32_t iOther = Connect();
    const uint32_t uOther = ConnectionOf(m_recorder.GetEvents(), iOther);
    EXPECT_GT(uOther, uSecond);

    const std::string strStale = "ECHO stale";
    // Sends one final text frame bound to a given connection; the + 1 includes the terminating
    // zero, so "ECHO stale" goes out as 11 bytes.
    const auto sendOn = [&](int32_t iOn, uint32_t uConnectionId) {
        return NET_WEBSOCKETCLIENT_SendOnConnection(iOn, uConnectionId, 1, 1, strStale.c_str(),
                                                    static_cast<uint32_t>(strStale.size() + 1));
    };
    // In turn: the handle's own ended connection, the number that means none, an ended connection
    // of another handle, and a live connection that belongs to another handle. The last shows that
    // being open is not enough; the number must be this handle's current one.
    for (const auto& stale : {std::make_pair(iHandle, uFirst), std::make_pair(iHandle, 0u),
                              std::make_pair(iOther, uFirst), std::make_pair(iHandle, uOther)}) {
        SCOPED_TRACE("handle " + std::to_string(stale.first) + ", connection " + std::to_string(stale.second));
        EXPECT_EQ(sendOn(stale.first, stale.second), 0);
        EXPECT_EQ(NET_UTILS_GetLastError(), NET_ERR_NOT_CONNECTED);
    }

    const std::string strFresh = "ECHO fresh";
    ASSERT_EQ(NET_WEBSOCKETCLIENT_SendOnConnection(iHandle, uSecond, 1, 1, strFresh.c_str(),
                                                   static_cast<uint32_t>(strFresh.size() + 1)),
              1);
    // Frames on a connection keep their order, so a stale frame accepted on this handle's current
    // connection would have been echoed before "fresh" and would be in the events read next.
    ASSERT_TRUE(WaitForText(m_recorder, iHandle, "fresh"));
    const auto events = m_recorder.GetEvents();
    EXPECT_EQ(events.back().uiConnectionId, uSecond);
    EXPECT_TRUE(TextsOf(events, iHandle).back() == "fresh");
    for (int32_t iOn : {iHandle, iOther}) {
        for (const std::string& strText : TextsOf(events, iOn)) EXPECT_NE(strText, "stale");
    }
}

TEST_F(SkeinwayPeerTest, ServerKilledMidConnectionIsRetriedUntilItIsBack) {
    RestartOnReconnect(m_recorder);
    const int32_t iHandle = Connect({1, 0, 0, 200, 0});
    const uint16_t usPort = m_peer.GetPort();

    m_peer.Kill();
    // Waiting for a second attempt shows that a failed retry adds no further NO_TYPE: the count
    // below stays at 1 for the whole outage.
    ASSERT_TRUE(m_recorder.WaitForCount(RECONN_START, 2));
    auto events = m_recorder.GetEvents();
    EXPECT_EQ(CEventRecorder::Count(events, NO_TYPE), 1u);
    EXPECT_EQ(CEventRecorder::Count(events, CLOSE_MSG), 0u);
    const auto itLost = std::find_if(events.begin(), events.end(),
                                     [](const RecordedEvent& e) { return e.iType == NO_TYPE; });
    ASSERT_NE(itLost, events.end());
    EXPECT_EQ(itLost->iError, NET_ERR_CONNECTION_LOST);
    EXPECT_EQ(itLost->strFailedStep, "read");
    EXPECT_FALSE(itLost->strReason.empty());
    EXPECT_EQ(SendText(iHandle, "ECHO lost"), 0);
    EXPECT_EQ(NET_UTILS_GetLastError(), NET_ERR_NOT_CONNECTED);

    ASSERT_TRUE(m_peer.Start("127.0.0.1", usPort));
    // The count is 2 because the recorder still holds the ESTABLISH_MSG of the connection that was
    // lost.
    ASSERT_TRUE(m_recorder.WaitForCount(ESTABLISH_MSG, 2));
    ASSERT_EQ(SendText(iHandle, "ECHO back"), 1);
    EXPECT_TRUE(WaitForText(m_recorder, iHandle, "back"));
}

TEST_F(SkeinwayPeerTest, WithoutReconnectionAFailureIsReportedOnceAndStartTriesAgain) {
    const uint16_t usPort = m_peer.GetPort();
    m_peer.Kill();
    const int32_t iHandle = Create(Url("127.0.0.1", usPort), {0, 0, 0, 100, 0});
    // Start returns 1 even with no server there: it reports that the attempt was begun, and the
    // failure follows as an event.
    ASSERT_EQ(NET_WEBSOCKETCLIENT_Start(iHandle), 1);
    ASSERT_TRUE(m_recorder.WaitForCount(NO_TYPE, 1));
    // Ten times the 100 ms interval given above, so retries made despite the first option being 0
    // would show up here.
    EXPECT_TRUE(m_recorder.NothingFor(1000ms));

    ASSERT_TRUE(m_peer.Start("127.0.0.1", usPort));
    ASSERT_EQ(NET_WEBSOCKETCLIENT_Start(iHandle), 1);
    EXPECT_TRUE(m_recorder.WaitForCount(ESTABLISH_MSG, 1));
    EXPECT_EQ(TypesOf(m_recorder.GetEvents()).front(), NO_TYPE);
}

TEST_F(SkeinwayPeerTest, AServerThatStopsAnsweringTimesOut) {
    struct Case {
        const char* pszName;
        bool bStallBeforeHandshake;
        const char* pszStep;
    };
    for (const Case& c : {Case{"opening handshake", true, "handshake"}, Case{"keep-alive", false, "read"}}) {
        SCOPED_TRACE(c.pszName);
        ASSERT_TRUE(m_peer.Start());
        // Each round has its own recorder, so counts start at zero. It is declared before the
        // handle and so destroyed after it, which keeps the callback's user pointer valid until
        // the handle is gone.
        CEventRecorder recorder;
        const CScopedHandle handle(CreateClient(Url("127.0.0.1", m_peer.GetPort()), recorder, {0, 300, 300, 100, 0}));
        const int32_t iHandle = handle.Get();
        // The operating system completes a TCP connection to a listening socket even while its
        // process is stopped, so the attempt gets past "connect" and stalls in the handshake. In
        // the other case the pause must wait until the connection is established, so that the
        // keep-alive detects it as a failed "read".
        if (c.bStallBeforeHandshake) m_peer.Pause();
        ASSERT_EQ(NET_WEBSOCKETCLIENT_Start(iHandle), 1);
        if (!c.bStallBeforeHandshake) {
            ASSERT_TRUE(recorder.WaitForCount(ESTABLISH_MSG, 1));
            m_peer.Pause();
        }
        ASSERT_TRUE(recorder.WaitForCount(NO_TYPE, 1));
        const auto events = recorder.GetEvents();
        EXPECT_EQ(events.back().iType, NO_TYPE);
        EXPECT_EQ(events.back().iError, NET_ERR_TIMEOUT);
        EXPECT_EQ(events.back().strFailedStep, c.pszStep);
        EXPECT_FALSE(events.back().strReason.empty());
        m_peer.Kill();
    }
}

TEST_F(SkeinwayPeerTest, ReachesAnIpv6Literal) {
    ASSERT_TRUE(m_peer.Start("::1"));
    // The port is read after the restart, and the address is in brackets so that its colons are
    // not taken for the one before the port.
    const int32_t iHandle = Create(Url("[::1]", m_peer.GetPort(), "/v6"));
    ASSERT_EQ(NET_WEBSOCKETCLIENT_Start(iHandle), 1);
    EXPECT_TRUE(m_recorder.WaitForCount(ESTABLISH_MSG, 1));
    EXPECT_TRUE(WaitForText(m_recorder, iHandle, "hello /v6"));
}

TEST_F(SkeinwayPeerTest, FiftyClientsAtOnceEachGetTheirOwnAnswers) {
    constexpr size_t kClients = 50;
    std::vector<int32_t> vecHandles;
    for (size_t i = 0; i < kClients; ++i) {
        // All handles are created before any is started, so that the fifty connections are opened
        // together.
        vecHandles.push_back(Create(Url("127.0.0.1", m_peer.GetPort())));
        ASSERT_NE(vecHandles.back(), -1);
    }
    for (int32_t iHandle : vecHandles) ASSERT_EQ(NET_WEBSOCKETCLIENT_Start(iHandle), 1);
    // Without a handle the wait counts events of all clients, so one client connecting twice could
    // hide another that never did; the count for each handle below rules that out.
    ASSERT_TRUE(m_recorder.WaitForCount(ESTABLISH_MSG, kClients));
    for (size_t i = 0; i < kClients; ++i) ASSERT_EQ(SendText(vecHandles[i], "ECHO client-" + std::to_string(i)), 1);

    for (size_t i = 0; i < kClients; ++i) {
        ASSERT_TRUE(WaitForText(m_recorder, vecHandles[i], "client-" + std::to_string(i)));
    }
    const auto events = m_recorder.GetEvents();
    for (size_t i = 0; i < kClients; ++i) {
        // The greeting and its own answer, nothing of another client.
        EXPECT_EQ(TextsOf(events, vecHandles[i]).size(), 2u) << "client " << i;
        EXPECT_EQ(CEventRecorder::Count(events, ESTABLISH_MSG, vecHandles[i]), 1u);
    }
    for (int32_t iHandle : vecHandles) EXPECT_EQ(NET_WEBSOCKETCLIENT_Destroy(iHandle), 1);
}

// Per-handle state of the race test; the callback reads it on the library's thread.
struct RaceClient {
    // The plain members are set before Start and only read from then on; what the test's threads
    // and the callback change while running is atomic.
    int32_t iHandle = -1;
    std::atomic<bool> bEstablished{false};
    std::atomic<bool> bDestroyed{false};
    std::atomic<int> iTexts{0};
    std::atomic<int> iLateCallbacks{0};
    int iDestroyInsideAfter = 0;  // > 0: the callback destroys its own handle after so many texts

    // Ends the callbacks before the memory they point to is released, also when an ASSERT leaves
    // the test early.
    ~RaceClient() { NET_WEBSOCKETCLIENT_Destroy(iHandle); }
};

// Counts a late callback if the handle was already marked destroyed on entry, or became so while
// the callback was still running. The mark is set after Destroy returns, so calls that overlap
// Destroy itself are not counted.
void RaceCallback(int32_t, const NET_WEBSOCKETCLIENT_MSG* pMsg, void* pUser) {
    auto* pClient = static_cast<RaceClient*>(pUser);
    if (pClient->bDestroyed) ++pClient->iLateCallbacks;
    if (pMsg->iMsgType == ESTABLISH_MSG) pClient->bEstablished = true;
    if (pMsg->iMsgType != TEXT_MSG) return;
    // The incremented value is kept, so each text has its own number and the equality below holds
    // for one call.
    const int iTexts = ++pClient->iTexts;
    if (pClient->iDestroyInsideAfter > 0 && iTexts == pClient->iDestroyInsideAfter) {
        // Destroying from inside the handle's own callback must return while that callback is
        // still on the stack, so it cannot wait for it to end.
        EXPECT_EQ(NET_WEBSOCKETCLIENT_Destroy(pClient->iHandle), 1);
        pClient->bDestroyed = true;
        // Leaves before the final check, which would count this very call as late now that
        // bDestroyed is set.
        return;
    }
    // A callback that takes a while, so that Destroy calls land inside one.
    const auto busyUntil = std::chrono::steady_clock::now() + 20us;
    while (std::chrono::steady_clock::now() < busyUntil) {
    }
    // Still running when Destroy returned on another thread.
    if (pClient->bDestroyed) ++pClient->iLateCallbacks;
}

TEST_F(SkeinwayPeerTest, DestroyRacingWithIncomingTrafficEndsTheCallbacks) {
    constexpr int kClients = 8;
    std::vector<std::unique_ptr<RaceClient>> vecClients;
    for (int i = 0; i < kClients; ++i) {
        auto pClient = std::make_unique<RaceClient>();
        if (i == 0) pClient->iDestroyInsideAfter = 50;
        pClient->iHandle = CreateClient(Url("127.0.0.1", m_peer.GetPort()), &RaceCallback, pClient.get());
        ASSERT_NE(pClient->iHandle, -1);
        ASSERT_EQ(NET_WEBSOCKETCLIENT_Start(pClient->iHandle), 1);
        // Moving the unique_ptr leaves the RaceClient where it is, so the pointer registered as
        // user data stays valid as the vector grows.
        vecClients.push_back(std::move(pClient));
    }
    for (auto& pClient : vecClients) {
        ASSERT_TRUE(WaitUntilTrue([&] { return pClient->bEstablished.load(); }));
        ASSERT_EQ(SendText(pClient->iHandle, "FLOOD 5000 256"), 1);
    }

    // Each handle is destroyed by a thread of its own after a different number of texts, while
    // another thread keeps sending on it.
    std::vector<std::thread> vecThreads;
    for (int i = 1; i < kClients; ++i) {
        RaceClient* pClient = vecClients[static_cast<size_t>(i)].get();
        // Gives thresholds from 98 (i = 1) to 680 (i = 7), far below the 5000 in the FLOOD
        // command, so that texts are still arriving when Destroy is called. Client 0 is left out
        // because it destroys itself.
        const int iAfter = 1 + i * 97;
        vecThreads.emplace_back([pClient, iAfter] {
            EXPECT_TRUE(WaitUntilTrue([&] { return pClient->iTexts.load() >= iAfter; }));
            EXPECT_EQ(NET_WEBSOCKETCLIENT_Destroy(pClient->iHandle), 1);
            pClient->bDestroyed = true;
        });
        vecThreads.emplace_back([pClient] {
            // The loop ends when a send fails, which the Destroy on the other thread brings about.
            while (SendText(pClient->iHandle, "ECHO x") == 1) {
            }
            // Gone before the call, or while the frame waited to be written.
            const int32_t iError = NET_UTILS_GetLastError();
            EXPECT_TRUE(iError == NET_ERR_INVALID_HANDLE || iError == NET_ERR_NOT_CONNECTED ||
                        iError == NET_ERR_CONNECTION_LOST)
                << iError;
        });
    }
    for (auto& thread : vecThreads) thread.join();
    // Client 0 is destroyed on the library's thread, so joining the threads above says nothing
    // about it.
    ASSERT_TRUE(WaitUntilTrue([&] { return vecClients[0]->bDestroyed.load(); }));

    // Once a fresh client has been greeted, the library's thread has gone past whatever the
    // destroyed handles still had buffered.
    Connect();
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(vecClients[static_cast<size_t>(i)]->iLateCallbacks.load(), 0) << "client " << i;
        EXPECT_EQ(NET_WEBSOCKETCLIENT_Destroy(vecClients[static_cast<size_t>(i)]->iHandle), 0);
    }
}

TEST_F(SkeinwayPeerTest, SendFromInsideTheCallbackIsQueued) {
    // Set before Connect, because ESTABLISH_MSG comes once for the connection. The send is made on
    // the library's thread, so it has to return 1 without waiting for the frame to be written.
    m_recorder.SetHook([](const RecordedEvent& e) {
        if (e.iType == ESTABLISH_MSG) {
            EXPECT_EQ(SendText(e.iHandle, "ECHO from the callback"), 1);
        }
    });
    const int32_t iHandle = Connect();
    EXPECT_TRUE(WaitForText(m_recorder, iHandle, "from the callback"));
}

TEST(SkeinwayStalledPeer, DestroyWakesASenderWhoseFrameThePeerDoesNotRead) {
    // A peer of our own that completes the handshake and then reads nothing, so that a frame
    // far larger than the socket buffers stays half written.
    namespace net = boost::asio;
    net::io_context ioc;
    net::ip::tcp::acceptor acceptor(ioc);
    acceptor.open(net::ip::tcp::v4());
    // Set before listen so that the accepted socket inherits the small buffer, which makes the
    // client's write stall early.
    acceptor.set_option(net::socket_base::receive_buffer_size(4096));
    // Port 0 lets the system choose a free port, which local_endpoint() then gives for the URL.
    acceptor.bind(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    acceptor.listen();

    CEventRecorder recorder;
    const CScopedHandle handle(
        CreateClient(Url("127.0.0.1", acceptor.local_endpoint().port()), recorder, {1, 0, 300, 100, 0}));
    ASSERT_EQ(NET_WEBSOCKETCLIENT_Start(handle.Get()), 1);
    // Start has already returned while the connection is being made, so this thread is free to
    // accept it and answer the handshake, both with blocking calls.
    boost::beast::websocket::stream<net::ip::tcp::socket> peer(acceptor.accept());
    peer.accept();
    ASSERT_TRUE(recorder.WaitForCount(ESTABLISH_MSG, 1));

    const std::string strHuge(64u * 1024u * 1024u, 'x');
    // -1 stands for a Send that has not returned, as its own results are 0 and 1.
    std::atomic<int32_t> iResult{-1};
    std::atomic<int32_t> iError{NET_ERR_NONE};
    std::thread sender([&] {
        iResult = NET_WEBSOCKETCLIENT_Send(handle.Get(), 1, 1, strHuge.data(), static_cast<uint32_t>(strHuge.size()));
        iError = NET_UTILS_GetLastError();
    });
    // The frame's first bytes have arrived: its write is under way and cannot end.
    ASSERT_TRUE(WaitUntilTrue([&] { return peer.next_layer().available() > 0; }));
    EXPECT_EQ(iResult.load(), -1);

    const auto destroyed = std::chrono::steady_clock::now();
    EXPECT_EQ(NET_WEBSOCKETCLIENT_Destroy(handle.Get()), 1);
    // Two limits from the same starting point: Destroy must return within 1 s although the frame
    // is stuck, and the blocked sender must have been released within 3 s.
    EXPECT_LT(std::chrono::steady_clock::now() - destroyed, 1s);
    sender.join();
    // Within the handshake limit (300 ms), before the send deadline (5 s) or the keep-alive.
    EXPECT_LT(std::chrono::steady_clock::now() - destroyed, 3s);
    EXPECT_EQ(iResult.load(), 0);
    EXPECT_EQ(iError.load(), NET_ERR_CONNECTION_LOST);
}

TEST(SkeinwayHandles, AreNeverReusedAndDestroyingTwiceDoesNothing) {
    CEventRecorder recorder;
    // Nothing needs to listen on this port, since the handles that exist are never started.
    const std::string strUrl = Url("127.0.0.1", 1);
    std::vector<int32_t> vecHandles;
    for (int i = 0; i < 3; ++i) vecHandles.push_back(CreateClient(strUrl, recorder));
    EXPECT_TRUE(std::is_sorted(vecHandles.begin(), vecHandles.end()));
    // Sorted with no equal neighbours means strictly increasing, so no handle was given out twice.
    EXPECT_EQ(std::adjacent_find(vecHandles.begin(), vecHandles.end()), vecHandles.end());

    EXPECT_EQ(NET_WEBSOCKETCLIENT_Destroy(vecHandles[2]), 1);
    EXPECT_EQ(NET_WEBSOCKETCLIENT_Destroy(vecHandles[2]), 0);
    EXPECT_EQ(NET_UTILS_GetLastError(), NET_ERR_INVALID_HANDLE);
    EXPECT_EQ(NET_WEBSOCKETCLIENT_Start(vecHandles[2]), 0);
    EXPECT_EQ(NET_UTILS_GetLastError(), NET_ERR_INVALID_HANDLE);

    const int32_t iNext = CreateClient(strUrl, recorder);
    // The highest handle has just been destroyed, so a number above it shows that freed numbers
    // are not handed out again.
    EXPECT_GT(iNext, vecHandles[2]);
    for (int32_t iHandle : {vecHandles[0], vecHandles[1], iNext}) EXPECT_EQ(NET_WEBSOCKETCLIENT_Destroy(iHandle), 1);
    EXPECT_TRUE(recorder.GetEvents().empty());
}

TEST(SkeinwayCreate, RejectsBadBlocksAndUrls) {
    CEventRecorder recorder;
    // Covers other schemes, a missing host, unclosed or trailing text around brackets, and bad
    // ports; 0 and 65536 lie just outside the valid range of 1 to 65535.
    for (const char* pszUrl : {"", "http://127.0.0.1:80", "wss://127.0.0.1:80", "ws://", "ws://:80",
                               "ws://[::1", "ws://[::1]x", "ws://host:0", "ws://host:65536", "ws://host:8a",
                               "ws://host:"}) {
        SCOPED_TRACE(pszUrl);
        EXPECT_EQ(CreateClient(pszUrl, recorder), -1);
        EXPECT_EQ(NET_UTILS_GetLastError(), NET_ERR_INVALID_PARAM);
    }
    // Shows that the scheme may be in capitals and that both the port and the path may be left
    // out.
    for (const char* pszUrl : {"ws://127.0.0.1:15100", "WS://[::1]:15100/path", "ws://localhost"}) {
        SCOPED_TRACE(pszUrl);
        const int32_t iHandle = CreateClient(pszUrl, recorder);
        EXPECT_NE(iHandle, -1);
        NET_WEBSOCKETCLIENT_Destroy(iHandle);
    }

    EXPECT_EQ(NET_WEBSOCKETCLIENT_Create(nullptr), -1);
    EXPECT_EQ(NET_UTILS_GetLastError(), NET_ERR_INVALID_PARAM);
    EXPECT_EQ(CreateClient("ws://127.0.0.1:1", nullptr, nullptr), -1);
    EXPECT_EQ(NET_UTILS_GetLastError(), NET_ERR_INVALID_PARAM);

    // The length counts, not a terminating zero.
    const std::string strUrl = "ws://127.0.0.1:15100";
    NET_WEBSOCKETCLIENT_PARAM stParam{};
    stParam.pszUrl = strUrl.c_str();
    stParam.uiUrlLen = 5;
    stParam.pfnCallback = &CEventRecorder::Callback;
    EXPECT_EQ(NET_WEBSOCKETCLIENT_Create(&stParam), -1);
}

TEST(SkeinwaySend, FailsCleanlyWithoutAnOpenConnection) {
    CEventRecorder recorder;
    const int32_t iIdle = CreateClient(Url("127.0.0.1", 1), recorder);
    ASSERT_NE(iIdle, -1);
    const char szText[] = "ECHO x";
    struct Case {
        const char* pszName;
        int32_t iHandle;
        int32_t iMsgType;
        int32_t iFinal;
        const char* pData;
        uint32_t uiLen;
        int32_t iError;
    };
    // The last three cases use the idle handle and still expect NET_ERR_INVALID_PARAM, so bad
    // arguments are reported ahead of the missing connection. sizeof(szText) is 7, the terminating
    // zero included.
    const Case aCases[] = {
        {"unknown handle", 999999, 1, 1, szText, sizeof(szText), NET_ERR_INVALID_HANDLE},
        {"not started", iIdle, 1, 1, szText, sizeof(szText), NET_ERR_NOT_CONNECTED},
        {"binary frame", iIdle, 2, 1, szText, sizeof(szText), NET_ERR_INVALID_PARAM},
        {"fragment", iIdle, 1, 0, szText, sizeof(szText), NET_ERR_INVALID_PARAM},
        {"no bytes", iIdle, 1, 1, nullptr, 3, NET_ERR_INVALID_PARAM},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(NET_WEBSOCKETCLIENT_Send(c.iHandle, c.iMsgType, c.iFinal, c.pData, c.uiLen), 0);
        EXPECT_EQ(NET_UTILS_GetLastError(), c.iError);
    }
    NET_WEBSOCKETCLIENT_Destroy(iIdle);
}

}  // namespace
