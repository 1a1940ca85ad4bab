/*
 * Connects, performs the WebSocket handshake and writes with blocking calls, so the io_context is
 * never run. Only a completed handshake sets the open flag, which decides whether the destructor
 * sends a close.
 */
#include "BeastSender.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace TamberBench {

namespace net = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {
constexpr size_t kWriteBufferBytes = 256u * 1024u;
}

CBeastSender::CBeastSender(uint16_t usPort) : m_ws(m_ioc) {
    boost::system::error_code ec;
    m_ws.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), usPort), ec);
    if (ec) {
        return;
    }
    m_ws.next_layer().set_option(tcp::no_delay(true), ec);
    // Keeps each write in one frame; Beast would otherwise split a text longer than the write
    // buffer into several.
    m_ws.auto_fragment(false);
    m_ws.write_buffer_bytes(kWriteBufferBytes);
    m_ws.text(true);
    m_ws.handshake("127.0.0.1", "/", ec);
    m_bOpen = !ec;
}

CBeastSender::~CBeastSender() {
    if (m_bOpen) {
        boost::system::error_code ec;
        m_ws.close(websocket::close_code::normal, ec);
    }
}

bool CBeastSender::Send(const std::string& strText) {
    boost::system::error_code ec;
    m_ws.write(net::buffer(strText), ec);
    return !ec;
}

}  // namespace TamberBench
