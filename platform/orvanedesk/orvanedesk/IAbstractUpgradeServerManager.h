#pragma once

#include <string>
#include <vector>

#include "orvanedesk/DeviceManagerFlags.h"
#include "orvanedesk/IAbstractUpgradeServer.h"
#include "orvanedesk/IAbstractUpgradeServerManagerObserver.h"
#include "orvanedesk/IBaseAbstractDeviceManager.h"
#include "orvanedesk/UpgradeServerInfo.h"

namespace orvanedesk {

// The list of upgrade servers as the host reaches it (device type 5).
class IAbstractUpgradeServerManager : public IBaseAbstractDeviceManager {
public:
    virtual ~IAbstractUpgradeServerManager() {}

    virtual DeviceManagerFlags GetFlags() = 0;
    virtual bool GetUpgradeServerInfo(UpgradeServerInfo& stInfo, const std::string& strGUID) = 0;
    virtual bool GetAllUpgradeServerInfo(std::vector<UpgradeServerInfo>& vecInfo) = 0;
    // The caller owns what these hand out and gives it back through ReleaseUpgradeServer.
    virtual IAbstractUpgradeServer* GetUpgradeServer(const std::string& strGUID) = 0;
    virtual bool GetAllUpgradeServers(std::vector<IAbstractUpgradeServer*>& vecServers) = 0;
    virtual bool ReleaseUpgradeServer(IAbstractUpgradeServer* pServer) = 0;

    virtual bool AddObserver(IAbstractUpgradeServerManagerObserver* pObserver) = 0;
    virtual bool RemoveObserver(IAbstractUpgradeServerManagerObserver* pObserver) = 0;
    virtual bool RemoveObserverSync(IAbstractUpgradeServerManagerObserver* pObserver) = 0;
};

}  // namespace orvanedesk
