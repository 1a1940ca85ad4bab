#pragma once

#include <cstdint>
#include <string>

namespace orvanedesk {

// The firmware history that comes with one available update.
struct DevUpdateHistoryParam {
    int32_t iLanguage = 0;
    std::string strConfigVersion;
    std::string strDevTypeName;
    std::string strFirmwareVersion;
    std::string strBuildNumber;
};

}  // namespace orvanedesk
