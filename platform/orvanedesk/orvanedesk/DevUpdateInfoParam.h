#pragma once

#include <string>

#include "orvanedesk/DevUpdateHistoryParam.h"

namespace orvanedesk {

// One update that a server offers for one device.
struct DevUpdateInfoParam {
    std::string strGUID;
    std::string strName;
    std::string strUpdatePackageName;
    std::string strUpdateDescription;
    std::string strUpdatePackageVersion;
    DevUpdateHistoryParam stHistory;
};

}  // namespace orvanedesk
