#pragma once

#include <cstdint>
#include <string>

namespace orvanedesk {

// One update order of the host: which device gets which package.
struct DevUpdateParam {
    std::string strGUID;
    std::string strName;
    std::string strUpdatePackageName;
    std::string strUpdatePackagePath;
    int32_t iStateFeedBack = 0;
};

}  // namespace orvanedesk
