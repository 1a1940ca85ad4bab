// Sending through the library must cost little more than Boost.Beast alone needs for the same
// frames. Both are measured against one in-process sink, so the peer's speed is the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "EventRecorder.h"
#include "skeinway/NetWebSocketClient.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr size_t kMessages = 20;
constexpr int kRounds = 11;
// The library's frame and socket settings, so that Beast alone does the same work.
constexpr size_t kWriteBufferBytes = 256u * 1024u;

// A device list of 500 entries, about 250 KB, with its trailing zero byte.
std::string DeviceListMessage() {
    std::string strText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Message version=\"v1.0\"><Pack>";
    for (int i = 0; i < 500; ++i) {
        // 1000 + i keeps four digits up to 1499, which fills the GUID's last group to twelve. The
        // remainder keeps the last part of the address between 0 and 249.
        strText += "<Device><Guid>6F9619FF-8B86-D011-B42D-00C04FC9" + std::to_string(1000 + i) +
                   "</Guid><Name>camera " + std::to_string(i) +
                   "</Name><IP>192.168.1." + std::to_string(i % 250) +
                   "</IP><Port>8000</Port><UserName>YWRtaW4xMjM0NTY3ODkwYWJjZGVm</UserName>"
                   "<Password>cGFzc3dvcmQxMjM0NTY3ODkwYWJjZGVmZ2hpams=</Password>" +
                   std::string(300, ' ') + "</Device>\n";
    }
    strText += "</Pack></Message>\n";
    // Becomes part of size(), so both ways of sending transmit it and nTotal includes it.
    strText.push_back('\0');
    return strText;
}

// Accepts one connection, reads kMessages messages, tells when the last one was complete, and
// reads on until the client closes.
class CSink {
public:
    CSink(tcp::acceptor& acceptor, size_t nExpectedBytes)
        : m_thread([this, &acceptor, nExpectedBytes] { Run(acceptor, nExpectedBytes); }) {}
    // Waits until the client has closed, because Run reads on until then. Whoever owns a sink must
    // close its connection first, or this join never returns.
    ~CSink() { m_thread.join(); }

    // The moment the last message had arrived; time_point() when it did not within 30 s.
    Clock::time_point LastArrival() {
        // May be called once for each sink, since a promise hands out its future a single time.
        auto future = m_promise.get_future();
        return future.wait_for(std::chrono::seconds(30)) == std::future_status::ready ? future.get()
                                                                                       : Clock::time_point();
    }

private:
    void Run(tcp::acceptor& acceptor, size_t nExpectedBytes) {
        websocket::stream<tcp::socket> ws(acceptor.accept());
        ws.read_message_max(64u * 1024u * 1024u);
        ws.accept();
        beast::flat_buffer buffer;
        size_t nBytes = 0;
        for (size_t i = 0; i < kMessages; ++i) {
            nBytes += ws.read(buffer);
            // Without this the buffer would keep the earlier messages and grow with each read.
            buffer.consume(buffer.size());
        }
        // The time is taken before the size check, so that the check is not measured.
        m_promise.set_value(Clock::now());
        EXPECT_EQ(nBytes, nExpectedBytes);
        // The closing of the connection ends this loop as an error code. The overload that throws
        // would let an exception leave the thread and terminate the program.
        beast::error_code ec;
        while (!ec) ws.read(buffer, ec);
    }

    // Must stay declared before m_thread: members are built in this order, and the thread may use
    // the promise as soon as it starts.
    std::promise<Clock::time_point> m_promise;
    std::thread m_thread;
};

Clock::duration SendWithBeast(tcp::acceptor& acceptor, const std::string& strMessage, size_t nTotal) {
    CSink sink(acceptor, nTotal);
    net::io_context ioc;
    websocket::stream<tcp::socket> ws(ioc);
    ws.next_layer().connect(acceptor.local_endpoint());
    ws.next_layer().set_option(tcp::no_delay(true));
    ws.auto_fragment(false);
    ws.write_buffer_bytes(kWriteBufferBytes);
    ws.text(true);
    ws.handshake("127.0.0.1", "/");
    // Connection and handshake are over by now, so the messages alone are timed.
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < kMessages; ++i) ws.write(net::buffer(strMessage));
    const Clock::time_point end = sink.LastArrival();
    // Closes only after the last arrival is known, and lets the sink's thread end so that its
    // destructor can join.
    ws.close(websocket::close_code::normal);
    return end - start;
}

Clock::duration SendWithLibrary(tcp::acceptor& acceptor, const std::string& strMessage, size_t nTotal) {
    CSink sink(acceptor, nTotal);
    CEventRecorder recorder;
    const std::string strUrl = "ws://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
    NET_WEBSOCKETCLIENT_PARAM stParam{};
    stParam.pszUrl = strUrl.c_str();
    stParam.uiUrlLen = static_cast<uint32_t>(strUrl.size());
    stParam.pfnCallback = &CEventRecorder::Callback;
    stParam.pUser = &recorder;
    const int32_t iHandle = NET_WEBSOCKETCLIENT_Create(&stParam);
    EXPECT_EQ(NET_WEBSOCKETCLIENT_Start(iHandle), 1);
    EXPECT_TRUE(recorder.WaitForCount(ESTABLISH_MSG, 1));
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < kMessages; ++i) {
        EXPECT_EQ(NET_WEBSOCKETCLIENT_Send(iHandle, 1, 1, strMessage.data(), static_cast<uint32_t>(strMessage.size())),
                  1);
    }
    // The clock stops when the sink has everything and not when the last Send returns, so messages
    // still waiting in a queue count in full.
    const Clock::time_point end = sink.LastArrival();
    // Ends the connection the sink is still reading from, and ends the callbacks before the
    // recorder goes.
    NET_WEBSOCKETCLIENT_Destroy(iHandle);
    return end - start;
}

TEST(SkeinwayThroughput, SendingCostsLittleMoreThanBeastAlone) {
    net::io_context ioc;
    tcp::acceptor acceptor(ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    const std::string strMessage = DeviceListMessage();
    const size_t nTotal = strMessage.size() * kMessages;
    ASSERT_GT(nTotal, 4u * 1024u * 1024u);

    // The best of several rounds, so that a busy machine does not decide the outcome.
    Clock::duration beastBest = Clock::duration::max();
    Clock::duration oursBest = Clock::duration::max();
    for (int iRound = 0; iRound < kRounds; ++iRound) {
        // The two run one after the other on the same acceptor, each with a sink that takes a
        // single connection. Alternating them in each round exposes both to much the same load on
        // the machine.
        const Clock::duration beast = SendWithBeast(acceptor, strMessage, nTotal);
        const Clock::duration ours = SendWithLibrary(acceptor, strMessage, nTotal);
        // A sink that timed out returns time_point(), which lies before the start and makes the
        // duration negative, so it fails here and cannot pass for the best time.
        ASSERT_GT(beast.count(), 0);
        ASSERT_GT(ours.count(), 0);
        beastBest = std::min(beastBest, beast);
        oursBest = std::min(oursBest, ours);
    }
    using std::chrono::microseconds;
    const long long beastUs = std::chrono::duration_cast<microseconds>(beastBest).count();
    const long long oursUs = std::chrono::duration_cast<microseconds>(oursBest).count();
    std::printf("20 messages, %zu bytes: Beast alone %lld us, through the library %lld us\n", nTotal, beastUs,
                oursUs);
    // Allows half as much again plus 5 ms: if Beast needs 10000 us, the limit is 15000 + 5000 =
    // 20000 us. The fixed part keeps very short runs from failing on small delays.
    EXPECT_LE(oursUs, beastUs * 3 / 2 + 5000);
}

}  // namespace
