#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvel/Error.h"
#include "orvanedesk/AddDeviceParam.h"
#include "orvanedesk/DevUpdateParam.h"
#include "orvanedesk/IAbstractUpgradeServerObserver.h"
#include "orvanedesk/UpgradeServerInfo.h"

namespace orvanedesk {

// One upgrade server as the host reaches it. The host owns each object it is handed and gives
// it back through IAbstractUpgradeServerManager::ReleaseUpgradeServer (or deletes it).
class IAbstractUpgradeServer {
public:
    virtual ~IAbstractUpgradeServer() {}

    virtual std::string GetGUID() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetAddress() = 0;
    virtual uint16_t GetPort() = 0;
    virtual bool IsConnected() = 0;
    virtual bool IsKeyExchanged() = 0;
    // The error of the last failure of the connection.
    virtual Corvel::Error::ErrorCode GetConnectError() = 0;
    virtual UpgradeServerInfo GetInfo() = 0;

    // The device operations return at once; true when the work was handed on.
    virtual bool AddDevices(const std::vector<AddDeviceParam>& vecDevices) = 0;
    virtual bool DelDevices(const std::vector<std::string>& vecDeviceGUIDs) = 0;
    virtual bool UpgradeDevices(const std::vector<DevUpdateParam>& vecUpdates) = 0;

    // False for null. AddObserver and RemoveObserverSync wait for a running notification of the
    // list to end: from inside a notification use RemoveObserver.
    virtual bool AddObserver(IAbstractUpgradeServerObserver* pObserver) = 0;
    virtual bool RemoveObserver(IAbstractUpgradeServerObserver* pObserver) = 0;
    virtual bool RemoveObserverSync(IAbstractUpgradeServerObserver* pObserver) = 0;
};

}  // namespace orvanedesk
