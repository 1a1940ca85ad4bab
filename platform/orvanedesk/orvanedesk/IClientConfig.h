#pragma once

#include <cstdint>

namespace orvanedesk {

// The host's configuration object, as the plug-in reads it.
class IClientConfig {
public:
    virtual ~IClientConfig() {}
    virtual uint16_t GetLocalUpgradeServerPort() const = 0;
    virtual bool IsUpgradeServerEnabled() const = 0;
};

// Host object 2: the service object that yields the configuration object (or null).
class IClientConfigProvider {
public:
    virtual ~IClientConfigProvider() {}
    virtual IClientConfig* GetClientConfig() = 0;
};

}  // namespace orvanedesk
