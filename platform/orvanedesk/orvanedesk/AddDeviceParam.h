#pragma once

#include <string>

#include "orvanedesk/ServerInfo.h"

namespace orvanedesk {

// One device that the host adds: its GUID, its name and its login.
struct AddDeviceParam {
    std::string strGUID;
    std::string strName;
    ServerInfo stLoginInfo;
};

}  // namespace orvanedesk
