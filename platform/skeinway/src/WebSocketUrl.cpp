/*
 * Splits a WebSocket URL into the parts needed to resolve, connect and shake hands. It works on
 * views into the caller's text and fills the result only after the checks have passed, so a
 * rejected URL leaves the result as it was.
 */
#include "WebSocketUrl.h"

#include <cctype>

namespace skeinway {
namespace detail {
namespace {

// The prefix must be lower case, since only the text is lowered. The cast matters because tolower
// is undefined for negative char values.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

bool IsValidPort(std::string_view port) {
    // Five digits keep the value at 99999 or less, so the sum cannot overflow; 65536 gets through
    // here and fails the range check.
    if (port.empty() || port.size() > 5) return false;
    unsigned long ulValue = 0;
    for (char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        ulValue = ulValue * 10 + static_cast<unsigned long>(c - '0');
    }
    return ulValue >= 1 && ulValue <= 65535;
}

}  // namespace

bool ParseWebSocketUrl(std::string_view url, WebSocketUrl& stUrl) {
    constexpr std::string_view kScheme = "ws://";
    if (!StartsWithNoCase(url, kScheme)) return false;
    std::string_view rest = url.substr(kScheme.size());

    const size_t nPathStart = rest.find('/');
    const std::string_view authority = rest.substr(0, nPathStart);
    const std::string_view target =
        nPathStart == std::string_view::npos ? std::string_view("/") : rest.substr(nPathStart);

    std::string_view host;
    std::string_view afterHost;
    // A bracketed address has colons of its own: "[::1]:8080" gives host "::1" and leaves ":8080"
    // for the port.
    if (!authority.empty() && authority.front() == '[') {
        const size_t nClose = authority.find(']');
        if (nClose == std::string_view::npos) return false;
        host = authority.substr(1, nClose - 1);
        afterHost = authority.substr(nClose + 1);
    } else {
        const size_t nColon = authority.find(':');
        host = authority.substr(0, nColon);
        afterHost = nColon == std::string_view::npos ? std::string_view() : authority.substr(nColon);
    }
    if (host.empty()) return false;

    std::string_view port = "80";
    if (!afterHost.empty()) {
        // Rejects text such as "[::1]x"; a bare trailing colon leaves an empty port, which
        // IsValidPort refuses.
        if (afterHost.front() != ':') return false;
        port = afterHost.substr(1);
    }
    if (!IsValidPort(port)) return false;

    stUrl.strHost.assign(host);
    stUrl.strPort.assign(port);
    stUrl.strHostHeader.assign(authority);
    stUrl.strTarget.assign(target);
    return true;
}

}  // namespace detail
}  // namespace skeinway
