#pragma once

#include <cstdint>

#include "orvanedesk/IClientConfig.h"

namespace Tamber {

// The host's four service objects (not owned). Only host object 2 is read: it yields the
// configuration object with the local upgrade server's port and the on/off switch. No lock:
// the host hands the objects over before Init and Clear runs at the end of Uninit.
class CPluginContext {
public:
    CPluginContext();
    ~CPluginContext();
    CPluginContext(const CPluginContext&) = delete;
    CPluginContext& operator=(const CPluginContext&) = delete;

    void SetHostInterface1(void* pHostInterface);
    void SetHostInterface2(orvanedesk::IClientConfigProvider* pHostInterface);
    void SetHostInterface3(void* pHostInterface);
    void SetHostInterface4(void* pHostInterface);

    void* GetHostInterface1() const;
    orvanedesk::IClientConfigProvider* GetHostInterface2() const;
    void* GetHostInterface3() const;
    void* GetHostInterface4() const;

    void Clear();

    // Read anew on every call: 0 and false while host object 2 or its configuration is missing.
    uint16_t GetLocalUpgradeServerPort() const;
    bool IsUpgradeServerEnabled() const;

private:
    const orvanedesk::IClientConfig* GetClientConfig() const;

    void* m_pHostInterface1;
    orvanedesk::IClientConfigProvider* m_pHostInterface2;
    void* m_pHostInterface3;
    void* m_pHostInterface4;
};

}  // namespace Tamber
