#pragma once

#include <string>

namespace orvanedesk {

// One entry of the host's operation log.
struct OperationLogStruct {
    enum LogType {
        UpgradeServerAdded = 44,
        UpgradeServerModified = 45,
        UpgradeServerDeleted = 46,
    };

    LogType eLogType = UpgradeServerAdded;
    // The nick name of the server, in the local code page.
    std::string strContent;
};

}  // namespace orvanedesk
