#pragma once

#include <string>
#include <vector>

#include "foundation/ScopedRefPtr.h"
#include "orvanedesk/IAbstractUpgradeServer.h"

namespace Tamber {

class CUpgradeServer;

// One upgrade server as the host reaches it: holds a counted reference to the server (which
// so outlives its deletion for as long as the host keeps this object) and forwards to it.
// Reads answer on the caller's thread; the device operations are posted to the work thread.
class CUpgradeServerDelegate : public orvanedesk::IAbstractUpgradeServer {
public:
    explicit CUpgradeServerDelegate(const Corvel::CScopedRefPtr<CUpgradeServer>& pUpgradeServer);
    ~CUpgradeServerDelegate() override;
    CUpgradeServerDelegate(const CUpgradeServerDelegate&) = delete;
    CUpgradeServerDelegate& operator=(const CUpgradeServerDelegate&) = delete;

    std::string GetGUID() override;
    std::string GetName() override;
    std::string GetAddress() override;
    uint16_t GetPort() override;
    bool IsConnected() override;
    bool IsKeyExchanged() override;
    Corvel::Error::ErrorCode GetConnectError() override;
    orvanedesk::UpgradeServerInfo GetInfo() override;

    // True when the task went to the work thread.
    bool AddDevices(const std::vector<orvanedesk::AddDeviceParam>& vecDevices) override;
    bool DelDevices(const std::vector<std::string>& vecDeviceGUIDs) override;
    bool UpgradeDevices(const std::vector<orvanedesk::DevUpdateParam>& vecUpdates) override;

    bool AddObserver(orvanedesk::IAbstractUpgradeServerObserver* pObserver) override;
    bool RemoveObserver(orvanedesk::IAbstractUpgradeServerObserver* pObserver) override;
    bool RemoveObserverSync(orvanedesk::IAbstractUpgradeServerObserver* pObserver) override;

    virtual std::string GetPluginName();

private:
    template <class Task, class List>
    bool PostListTask(const List& vecList);

    Corvel::CScopedRefPtr<CUpgradeServer> m_pUpgradeServer;
};

}  // namespace Tamber
