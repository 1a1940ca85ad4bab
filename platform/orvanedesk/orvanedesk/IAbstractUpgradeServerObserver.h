#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvel/Error.h"
#include "orvanedesk/DevUpdateInfoParam.h"
#include "orvanedesk/DevUpdateStateParam.h"
#include "orvanedesk/IBaseObserver.h"
#include "orvanedesk/ServerInfo.h"

namespace orvanedesk {

// The host's observer of one upgrade server.
class IAbstractUpgradeServerObserver : public IBaseObserver {
public:
    enum ParamType {
        NameChanged = 0,         // strName
        AddressChanged = 1,      // stServerInfo
        Connected = 2,
        ConnectFailed = 3,       // stError
        Disconnected = 4,
        KeyExchanged = 5,
        KeyExchangeRefused = 6,  // the server answered 10004
        DevUpdateInfos = 7,      // vecUpdateInfo
        DevUpdateStates = 8,     // vecUpdateState
    };

    // One notification; the type fills in at most one field, the rest keep their defaults.
    struct Param {
        std::string strGUID;
        int32_t iType;
        Corvel::Error::ErrorCode stError;
        std::string strName;
        ServerInfo stServerInfo;
        std::vector<DevUpdateInfoParam> vecUpdateInfo;
        std::vector<DevUpdateStateParam> vecUpdateState;

        Param() : iType(0) {}
        Param(const std::string& guid, int32_t type) : strGUID(guid), iType(type) {}
    };

    virtual void UpdateUpgradeServerState(const Param& stParam) = 0;
};

}  // namespace orvanedesk
