#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <cstdint>
#include <string>

namespace TamberBench {

// The baseline of the sending: one Boost.Beast WebSocket client on a loopback port, with the
// frame and socket settings that the transport library uses, sending each text as one whole
// text frame from the calling thread.
class CBeastSender {
public:
    explicit CBeastSender(uint16_t usPort);
    ~CBeastSender();
    CBeastSender(const CBeastSender&) = delete;
    CBeastSender& operator=(const CBeastSender&) = delete;

    bool IsOpen() const { return m_bOpen; }
    bool Send(const std::string& strText);

private:
    boost::asio::io_context m_ioc;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> m_ws;
    bool m_bOpen = false;
};

}  // namespace TamberBench
