/*
 * Holds a by-value snapshot of one server's identity, address and link state, so later changes of
 * the server do not reach a copy already taken.
 */
#pragma once

#include <cstdint>
#include <string>

namespace orvanedesk {

// What the host learns about one upgrade server.
struct UpgradeServerInfo {
    std::string strGUID;
    std::string strName;
    std::string strAddress;
    uint16_t usPort;
    bool bConnected;  // the link is open and established

    // The port and the flag have no initializers of their own and would be indeterminate if a
    // constructor left them out.
    UpgradeServerInfo() : usPort(0), bConnected(false) {}
    UpgradeServerInfo(const std::string& guid, const std::string& name, const std::string& address,
                      uint16_t port, bool connected)
        : strGUID(guid), strName(name), strAddress(address), usPort(port), bConnected(connected) {}
    UpgradeServerInfo(const UpgradeServerInfo& other) = default;
    UpgradeServerInfo& operator=(const UpgradeServerInfo& other) {
        // Self-assignment skips the strings; the two plain values can be copied onto themselves
        // without effect.
        if (this != &other) {
            strGUID = other.strGUID;
            strName = other.strName;
            strAddress = other.strAddress;
        }
        usPort = other.usPort;
        bConnected = other.bConnected;
        return *this;
    }
    ~UpgradeServerInfo() = default;
};

}  // namespace orvanedesk
