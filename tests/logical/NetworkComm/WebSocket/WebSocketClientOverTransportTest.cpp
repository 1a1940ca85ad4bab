// The client on the real transport, against servers of our own in Python.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "EventRecorder.h"
#include "PythonPeer.h"
#include "TestClient.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "foundation/ThreadCheck.h"
#include "logical/NetworkComm/WebSocket/WebSocketClient.h"
#include "logical/NetworkComm/WebSocket/WebSocketClientErrors.h"
#include "support/LogCapture.h"
#include "support/LoopBlocker.h"
#include "support/Wait.h"

namespace {

using namespace std::chrono_literals;
using Tamber::CWebSocketClient;
using Tamber::IWebSocketClientObserver;
using Level = Corvel::details::CLog::Level;

// Keeps what the tests look at: the types and errors of the events, and of the texts of the
// peer's NUMBERED floods only their numbers.
class CSummaryObserver : public IWebSocketClientObserver {
public:
    // The notification loop calls this while the test's thread reads through the getters, so both
    // sides take m_mtx and the getters hand out copies.
    void UpdateWebSocketClientState(const Param& stParam) override {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_vecTypes.push_back(stParam.iType);
        if (stParam.iType == ErrorMsg) m_vecErrors.push_back(stParam.stError);
        // A numbered text holds its number in the first eight characters, then a space, then
        // filler. strtol stops at that space, so "00000042 xyz" gives 42, and base 10 keeps
        // leading zeros from meaning octal. The length test comes first so that index 8 exists.
        if (stParam.iType == TextMsg && stParam.strText.size() > 9 && stParam.strText[8] == ' ') {
            m_vecNumbers.push_back(std::strtol(stParam.strText.c_str(), nullptr, 10));
        }
    }
    std::vector<int32_t> Types() const {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vecTypes;
    }
    std::vector<Corvel::Error::ErrorCode> Errors() const {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vecErrors;
    }
    std::vector<long> Numbers() const {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vecNumbers;
    }

private:
    mutable std::mutex m_mtx;
    std::vector<int32_t> m_vecTypes;
    std::vector<Corvel::Error::ErrorCode> m_vecErrors;
    std::vector<long> m_vecNumbers;
};

class WebSocketClientOverTransport : public ::testing::Test {
protected:
    // When the server closes, the client leaves the destruction of its handle to the work thread,
    // so that thread has to run for the whole suite.
    static void SetUpTestSuite() { Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().Start(); }
    static void TearDownTestSuite() { Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().Stop(); }

    // The client's own tests call its work-thread sends from the test's thread.
    Tamber::ThreadCheck::CStandIn m_workThreadStandIn{Tamber::ThreadCheck::EThread::kWork};

    void SetUp() override { m_client.AddObserver(&m_observer); }
    void TearDown() override {
        m_client.DisconnectServer();
        m_client.RemoveObserverSync(&m_observer);
    }

    // Members go in reverse order, so the client is destroyed before the observer and the log
    // capture declared ahead of it.
    TamberTest::CLogCapture m_logs;
    CSummaryObserver m_observer;
    CWebSocketClient m_client;
};

TEST_F(WebSocketClientOverTransport, EachKindOfFailureIsLoggedOnceAtWarnWithItsStep) {
    struct Case {
        const char* pszMode;  // of broken_peer.py
        const char* pszStep;
        const char* pszReason;  // Beast's message
    };
    const Case aCases[] = {
        {"http-200", "handshake", "The WebSocket handshake was declined by the remote peer"},
        {"bad-accept", "handshake", "The WebSocket handshake Sec-WebSocket-Accept field is invalid"},
        {"bad-utf8", "read", "The WebSocket frame payload was not valid utf8"},
        {"too-big", "read", "The WebSocket message exceeded the locally configured limit"},
        {"cut-frame", "read", "End of file"},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszMode);
        CPythonPeer peer(BROKEN_PEER_SCRIPT);
        ASSERT_TRUE(peer.Start("127.0.0.1", 0, {"--mode", c.pszMode}));
        // The capture is shared by the cases of the table; without this the warnings of earlier
        // cases would be counted again.
        m_logs.Clear();
        Corvel::Error::SetLastError({});
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(m_client.ConnectServer("127.0.0.1", peer.GetPort()));
        // The client logs its warning before the NO_TYPE line, so once this line has arrived the
        // warning can be read as well.
        ASSERT_TRUE(m_logs.WaitFor(Level::kInfo, "mrb", "WebSocketClient NO_TYPE"));
        // At once: not held until a time-out, which would also hide the reason.
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
                  5000);
        ASSERT_TRUE(TamberTest::DrainNotifyLoop());

        std::vector<std::string> vecWarnings;
        for (const auto& line : m_logs.Lines()) {
            if (line.eLevel == Level::kWarn && line.strModule == "mrb") vecWarnings.push_back(line.strText);
        }
        // Comparing the whole list checks the text and the count together: a second warning for
        // the same failure would fail here too.
        EXPECT_EQ(vecWarnings, std::vector<std::string>{"WebSocketClient connection failed. step: " +
                                                        std::string(c.pszStep) + ", reason: " + c.pszReason + "."});
        // The event and the last error are as they always were.
        const auto vecErrors = m_observer.Errors();
        // The observer collects errors over all the cases, so the newest one is compared and not
        // their number.
        ASSERT_FALSE(vecErrors.empty());
        EXPECT_EQ(vecErrors.back(), Tamber::kErrorNotConnected);
        EXPECT_EQ(Corvel::Error::GetLastError(), Corvel::Error::kNoError);
        // The client was opened with automatic reconnection; letting go of it here keeps it from
        // trying again after this round's peer has gone.
        m_client.DisconnectServer();
    }
}

// How many texts of NUMBERED floods the peer has handed to its sockets, once that number has
// stopped changing for a while.
long SettledSentCount(CEventRecorder& recorder, int32_t iHandle) {
    // Asks over the query connection and waits until one more text than before has come in. The
    // number in the answer starts after its first five characters; without an answer the result is
    // -1.
    auto ask = [&] {
        const size_t nBefore = TextsOf(recorder.GetEvents(), iHandle).size();
        EXPECT_EQ(SendText(iHandle, "SENT"), 1);
        EXPECT_TRUE(recorder.WaitUntil(
            [&](const CEventRecorder::Events& events) { return TextsOf(events, iHandle).size() > nBefore; }));
        const auto vecTexts = TextsOf(recorder.GetEvents(), iHandle);
        return vecTexts.size() > nBefore ? std::strtol(vecTexts.back().c_str() + 5, nullptr, 10) : -1L;
    };
    long lLast = ask();
    // Two equal answers in a row, 300 ms apart, count as settled. The 50 rounds bound the pauses
    // to 15 s, after which the test is marked as failed and the last answer is returned.
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(recorder.NothingFor(300ms));
        const long lNow = ask();
        if (lNow == lLast) return lNow;
        lLast = lNow;
    }
    ADD_FAILURE() << "the peer never stopped sending";
    return lLast;
}

TEST_F(WebSocketClientOverTransport, AFloodWaitsInTheServerWhileTheNotificationLoopIsHeld) {
    CPythonPeer peer;
    ASSERT_TRUE(peer.Start("127.0.0.1", 0, {"--ping-interval", "0"}));
    // The questions go over a second connection that uses the transport directly. A
    // CWebSocketClient would pass the answers through the notification loop, which is held below,
    // and they would not arrive.
    CEventRecorder queries;
    const CScopedHandle query(CreateClient(Url("127.0.0.1", peer.GetPort()), queries));
    ASSERT_EQ(NET_WEBSOCKETCLIENT_Start(query.Get()), 1);
    ASSERT_TRUE(queries.WaitForCount(ESTABLISH_MSG, 1));
    ASSERT_TRUE(m_client.ConnectServer("127.0.0.1", peer.GetPort()));
    ASSERT_TRUE(TamberTest::WaitUntil([&] { return m_client.IsConnected(); }));

    // That is 20000 * 1024 = 20480000 bytes, so a peer that is not being read from cannot hand
    // over everything.
    constexpr long kTexts = 20000;  // of 1 KiB: far more than the socket buffers hold
    long lHeldBack = 0;
    {
        // Holds the notification loop until the end of this block. No text event runs, so no text
        // is acknowledged and the transport stops reading.
        TamberTest::CLoopBlocker blockNotify;
        ASSERT_TRUE(m_client.SendMsgToServer("NUMBERED " + std::to_string(kTexts) + " 1024"));
        lHeldBack = SettledSentCount(queries, query.Get());
        // A count that has settled below the total shows that the rest waits in the peer and does
        // not pile up in the client's queue.
        EXPECT_LT(lHeldBack, kTexts);
        EXPECT_TRUE(m_observer.Numbers().empty());
    }
    // The loop runs the queued texts, the client acknowledges them, the transport reads on.
    ASSERT_TRUE(TamberTest::WaitUntil([&] { return m_observer.Numbers().size() >= static_cast<size_t>(kTexts); },
                                      120s));
    const auto vecNumbers = m_observer.Numbers();
    // The wait above accepts more texts than were asked for; this exact count rules out
    // duplicates.
    ASSERT_EQ(vecNumbers.size(), static_cast<size_t>(kTexts));
    // Text i has to stand at position i, which finds gaps as well as a wrong order.
    for (size_t i = 0; i < vecNumbers.size(); ++i) ASSERT_EQ(vecNumbers[i], static_cast<long>(i)) << "out of order";
    EXPECT_TRUE(m_client.IsConnected());
    // With the loop released, the peer has been able to hand over the part it had held back.
    EXPECT_EQ(SettledSentCount(queries, query.Get()), kTexts);
}

}  // namespace
