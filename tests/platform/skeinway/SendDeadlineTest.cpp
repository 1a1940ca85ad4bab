#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <string>
#include <thread>

#include "EventRecorder.h"
#include "PythonPeer.h"
#include "TestClient.h"
#include "skeinway/NetWebSocketClient.h"

namespace {

using namespace std::chrono_literals;
namespace net = boost::asio;
using Clock = std::chrono::steady_clock;

// The deadline the header promises.
constexpr auto kSendDeadline = 5s;

// A server of our own that completes the handshake of its first client and then reads
// nothing, with a small receive buffer, so that the client's frames soon stay unwritten.
class CStalledPeer {
public:
    CStalledPeer() : m_acceptor(m_ioc) {
        m_acceptor.open(net::ip::tcp::v4());
        m_acceptor.set_option(net::socket_base::receive_buffer_size(4096));
        m_acceptor.bind(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
        m_acceptor.listen();
    }
    uint16_t Port() const { return m_acceptor.local_endpoint().port(); }
    // Bytes arrived and not read (the peer reads none).
    size_t Available() const { return m_pPeer ? m_pPeer->next_layer().available() : 0; }
    // Call once the client has been started.
    void AcceptOne() {
        m_pPeer = std::make_unique<boost::beast::websocket::stream<net::ip::tcp::socket>>(m_acceptor.accept());
        m_pPeer->accept();
    }

private:
    net::io_context m_ioc;
    net::ip::tcp::acceptor m_acceptor;
    std::unique_ptr<boost::beast::websocket::stream<net::ip::tcp::socket>> m_pPeer;
};

TEST(SkeinwaySendDeadline, AServerThatStopsReadingLosesTheConnectionAtTheDeadlineWhileOthersGoOn) {
    CStalledPeer stalled;
    CPythonPeer other;
    ASSERT_TRUE(other.Start());
    CEventRecorder recorder;
    const CScopedHandle stalledHandle(CreateClient(Url("127.0.0.1", stalled.Port()), recorder));
    const CScopedHandle otherHandle(CreateClient(Url("127.0.0.1", other.GetPort()), recorder));
    ASSERT_EQ(NET_WEBSOCKETCLIENT_Start(stalledHandle.Get()), 1);
    stalled.AcceptOne();
    ASSERT_EQ(NET_WEBSOCKETCLIENT_Start(otherHandle.Get()), 1);
    ASSERT_TRUE(recorder.WaitForCount(ESTABLISH_MSG, 2));
    ASSERT_TRUE(WaitForText(recorder, otherHandle.Get(), "hello /"));

    // Frames until one can no longer be written.
    std::atomic<bool> bDone{false};
    int32_t iResult = 1;
    int32_t iError = NET_ERR_NONE;
    Clock::duration lastCall{};
    std::thread sender([&] {
        const std::string strFrame(1024u * 1024u, 'x');
        while (iResult == 1) {
            const auto start = Clock::now();
            iResult = NET_WEBSOCKETCLIENT_Send(stalledHandle.Get(), 1, 1, strFrame.data(),
                                               static_cast<uint32_t>(strFrame.size()));
            lastCall = Clock::now() - start;
        }
        iError = NET_UTILS_GetLastError();
        bDone = true;
    });
    // The other server is served all the while, the moment of the deadline included.
    int iRound = 0;
    while (!bDone) {
        const std::string strText = "round-" + std::to_string(++iRound);
        const auto start = Clock::now();
        ASSERT_EQ(SendText(otherHandle.Get(), "ECHO " + strText), 1);
        ASSERT_TRUE(WaitForText(recorder, otherHandle.Get(), strText));
        EXPECT_LT(Clock::now() - start, 1s) << strText;
    }
    sender.join();
    EXPECT_GT(iRound, 1);

    EXPECT_EQ(iResult, 0);
    EXPECT_EQ(iError, NET_ERR_TIMEOUT);
    const auto lastCallMs = std::chrono::duration_cast<std::chrono::milliseconds>(lastCall).count();
    EXPECT_GE(lastCallMs, std::chrono::milliseconds(kSendDeadline - 50ms).count());
    EXPECT_LT(lastCallMs, std::chrono::milliseconds(kSendDeadline + 1500ms).count());
    // A loss as any other: NO_TYPE for that connection, then the reconnection cycle.
    ASSERT_TRUE(recorder.WaitForCount(RECONN_START, 1, stalledHandle.Get()));
    const auto events = recorder.GetEvents();
    EXPECT_EQ(CEventRecorder::Count(events, NO_TYPE, stalledHandle.Get()), 1u);
    EXPECT_EQ(CEventRecorder::Count(events, NO_TYPE, otherHandle.Get()), 0u);
    uint32_t uStalledConnection = 0;
    for (const RecordedEvent& e : events) {
        if (e.iType == ESTABLISH_MSG && e.iHandle == stalledHandle.Get()) uStalledConnection = e.uiConnectionId;
    }
    ASSERT_NE(uStalledConnection, 0u);
    for (const RecordedEvent& e : events) {
        if (e.iType != NO_TYPE) continue;
        EXPECT_EQ(e.iError, NET_ERR_TIMEOUT);
        EXPECT_EQ(e.uiConnectionId, uStalledConnection);
        EXPECT_EQ(e.strFailedStep, "write");
        EXPECT_FALSE(e.strReason.empty());
    }
}

// A frame waiting behind the one that runs past its deadline is not written either: its sender
// hears so when the connection is given up, and never hears of a success.
TEST(SkeinwaySendDeadline, AFrameQueuedBehindOneThatMissesItsDeadlineIsReportedNotSent) {
    CStalledPeer stalled;
    CEventRecorder recorder;
    const CScopedHandle handle(CreateClient(Url("127.0.0.1", stalled.Port()), recorder));
    ASSERT_EQ(NET_WEBSOCKETCLIENT_Start(handle.Get()), 1);
    stalled.AcceptOne();
    ASSERT_TRUE(recorder.WaitForCount(ESTABLISH_MSG, 1));

    struct Outcome {
        std::atomic<int32_t> iResult{-1};
        std::atomic<int32_t> iError{NET_ERR_NONE};
    };
    const auto send = [&handle](Outcome& outcome, const std::string& strFrame) {
        outcome.iResult = NET_WEBSOCKETCLIENT_Send(handle.Get(), 1, 1, strFrame.data(),
                                                   static_cast<uint32_t>(strFrame.size()));
        outcome.iError = NET_UTILS_GetLastError();
    };
    const std::string strHuge(64u * 1024u * 1024u, 'x');
    const std::string strSmall = "queued";
    Outcome front;
    Outcome queued;
    std::thread frontSender([&] { send(front, strHuge); });
    // The huge frame's write is under way and cannot end, so the next frame waits behind it.
    const bool bWriting = WaitUntilTrue([&] { return stalled.Available() > 0; });
    std::thread queuedSender([&] { send(queued, strSmall); });
    frontSender.join();
    queuedSender.join();
    ASSERT_TRUE(bWriting);

    EXPECT_EQ(front.iResult.load(), 0);
    EXPECT_EQ(front.iError.load(), NET_ERR_TIMEOUT);
    EXPECT_EQ(queued.iResult.load(), 0);
    EXPECT_EQ(queued.iError.load(), NET_ERR_NOT_CONNECTED);
}

}  // namespace
