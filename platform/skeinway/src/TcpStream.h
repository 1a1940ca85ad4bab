#pragma once

#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <utility>

namespace skeinway {
namespace detail {

// The TCP stream under a connection's WebSocket layer; only its teardown is its own. After
// the close frames, or the close frame sent for a protocol error, a client would wait for the
// server to end the stream first. A broken server never does, which held the connection until
// a time-out and replaced the reason it failed with by that of the time-out; here the socket is
// shut at once (found by the WebSocket layer through argument-dependent lookup).
class CTcpStream : public boost::beast::tcp_stream {
public:
    using Base = boost::beast::tcp_stream;
    using Base::Base;
};

inline void teardown(boost::beast::role_type, CTcpStream& stream, boost::system::error_code& ec) {
    stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
    stream.socket().close(ec);
    ec = {};
}

template <class TeardownHandler>
void async_teardown(boost::beast::role_type eRole, CTcpStream& stream, TeardownHandler&& handler) {
    boost::system::error_code ec;
    teardown(eRole, stream, ec);
    boost::asio::post(stream.get_executor(),
                      boost::beast::bind_front_handler(std::forward<TeardownHandler>(handler), ec));
}

}  // namespace detail
}  // namespace skeinway
