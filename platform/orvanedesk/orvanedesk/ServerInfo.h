#pragma once

#include <cstdint>
#include <string>

namespace orvanedesk {

// Address and login of a server or a device. The plug-in reads address, port, user name and
// password and carries the other fields unchanged.
struct ServerInfo {
    int32_t iReserved = 0;
    std::string strAddress;
    uint16_t usPort = 0;
    std::string strUserName;
    std::string strPassword;
    std::string strReserved1;
    uint16_t usReserved1 = 1;
    uint16_t usReserved2 = 0;
    uint16_t usReserved3 = 0;
    std::string strReserved2;
    uint16_t usReserved4 = 0;
    uint16_t usReserved5 = 0;
    uint16_t usReserved6 = 0;

    // Two records name the same endpoint when address text and port are equal.
    bool operator==(const ServerInfo& other) const {
        return strAddress == other.strAddress && usPort == other.usPort;
    }
    bool operator!=(const ServerInfo& other) const { return !(*this == other); }
};

}  // namespace orvanedesk
