#pragma once

#include <cstdint>
#include <string>

#include "orvanedesk/IBaseObserver.h"

namespace orvanedesk {

// The host's observer of the list of upgrade servers.
class IAbstractUpgradeServerManagerObserver : public IBaseObserver {
public:
    enum ParamType {
        ServerAdded = 0,
        ServerDeleted = 1,
    };

    struct Param {
        int32_t iType;
        std::string strGUID;

        Param(int32_t type, const std::string& guid) : iType(type), strGUID(guid) {}
    };

    virtual void UpdateUpgradeServerManagerState(const Param& stParam) = 0;
};

}  // namespace orvanedesk
