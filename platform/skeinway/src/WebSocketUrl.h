#pragma once

#include <string>
#include <string_view>

namespace skeinway {
namespace detail {

// The parts of a "ws://" URL that a connection needs.
struct WebSocketUrl {
    std::string strHost;        // for the resolver: an IPv6 literal without its brackets
    std::string strPort;        // decimal; "80" when the URL names none
    std::string strHostHeader;  // the URL's authority, as the handshake's Host field
    std::string strTarget;      // the path, "/" when the URL names none
};

// False for anything but "ws://" host [":" port] [path] with a non-empty host and a port of
// 1 to 65535.
bool ParseWebSocketUrl(std::string_view url, WebSocketUrl& stUrl);

}  // namespace detail
}  // namespace skeinway
