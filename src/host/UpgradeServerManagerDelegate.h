#pragma once

#include <string>
#include <vector>

#include "orvanedesk/IAbstractUpgradeServerManager.h"

namespace Tamber {

// The list of upgrade servers as the host reaches it. Holds nothing: every call goes to the
// manager singleton, so any number of these may exist at once.
class CUpgradeServerManagerDelegate : public orvanedesk::IAbstractUpgradeServerManager {
public:
    // The host's device-type code of upgrade servers.
    static const int32_t kDeviceTypeUpgradeServer = 5;

    CUpgradeServerManagerDelegate();
    ~CUpgradeServerManagerDelegate() override;
    CUpgradeServerManagerDelegate(const CUpgradeServerManagerDelegate&) = delete;
    CUpgradeServerManagerDelegate& operator=(const CUpgradeServerManagerDelegate&) = delete;

    int32_t GetDeviceType() override;
    std::string GetPluginName() override;

    orvanedesk::DeviceManagerFlags GetFlags() override;
    // Out-parameters start over: the record at its defaults, the vectors empty.
    bool GetUpgradeServerInfo(orvanedesk::UpgradeServerInfo& stInfo, const std::string& strGUID) override;
    bool GetAllUpgradeServerInfo(std::vector<orvanedesk::UpgradeServerInfo>& vecInfo) override;
    orvanedesk::IAbstractUpgradeServer* GetUpgradeServer(const std::string& strGUID) override;
    // The objects vecServers held are the caller's and are left alone.
    bool GetAllUpgradeServers(std::vector<orvanedesk::IAbstractUpgradeServer*>& vecServers) override;
    bool ReleaseUpgradeServer(orvanedesk::IAbstractUpgradeServer* pServer) override;

    bool AddObserver(orvanedesk::IAbstractUpgradeServerManagerObserver* pObserver) override;
    bool RemoveObserver(orvanedesk::IAbstractUpgradeServerManagerObserver* pObserver) override;
    bool RemoveObserverSync(orvanedesk::IAbstractUpgradeServerManagerObserver* pObserver) override;
};

}  // namespace Tamber
