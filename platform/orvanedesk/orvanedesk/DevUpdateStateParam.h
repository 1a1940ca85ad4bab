#pragma once

#include <cstdint>
#include <string>

namespace orvanedesk {

// The progress of one device's update, as a server reports it.
struct DevUpdateStateParam {
    std::string strGUID;
    std::string strName;
    std::string strUpdatePackageName;
    int32_t iProgress = 0;
    int32_t iState = 0;
    int32_t iError = 0;
};

}  // namespace orvanedesk
