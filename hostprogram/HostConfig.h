#pragma once

#include <atomic>
#include <cstdint>

#include "orvanedesk/IClientConfig.h"

// Host object 2: the host's configuration, as the command line set it. The plug-in may read it
// from any thread.
class CHostConfig : public orvanedesk::IClientConfigProvider, public orvanedesk::IClientConfig {
public:
    CHostConfig(uint16_t usLocalPort, bool bUpgradeServerEnabled);
    ~CHostConfig() override;

    orvanedesk::IClientConfig* GetClientConfig() override;
    uint16_t GetLocalUpgradeServerPort() const override;
    bool IsUpgradeServerEnabled() const override;

private:
    std::atomic<uint16_t> m_usLocalPort;
    std::atomic<bool> m_bUpgradeServerEnabled;
};
