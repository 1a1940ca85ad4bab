/*
 * Keeps the host's raw pointers and answers configuration questions through them. A setter
 * overwrites the old pointer without releasing it. Both configuration readers go through
 * GetClientConfig, which follows host object 2 at the moment of the call, so no setting is cached
 * here.
 */
#include "foundation/PluginContext.h"

namespace Tamber {

CPluginContext::CPluginContext()
    : m_pHostInterface1(nullptr), m_pHostInterface2(nullptr), m_pHostInterface3(nullptr), m_pHostInterface4(nullptr) {}

CPluginContext::~CPluginContext() {}

void CPluginContext::SetHostInterface1(void* pHostInterface) { m_pHostInterface1 = pHostInterface; }

void CPluginContext::SetHostInterface2(orvanedesk::IClientConfigProvider* pHostInterface) {
    m_pHostInterface2 = pHostInterface;
}

void CPluginContext::SetHostInterface3(void* pHostInterface) { m_pHostInterface3 = pHostInterface; }

void CPluginContext::SetHostInterface4(void* pHostInterface) { m_pHostInterface4 = pHostInterface; }

void* CPluginContext::GetHostInterface1() const { return m_pHostInterface1; }

orvanedesk::IClientConfigProvider* CPluginContext::GetHostInterface2() const { return m_pHostInterface2; }

void* CPluginContext::GetHostInterface3() const { return m_pHostInterface3; }

void* CPluginContext::GetHostInterface4() const { return m_pHostInterface4; }

// Forgets the pointers without deleting them; afterwards the port reads 0 and the switch false, as
// before the first SetHostInterface2.
void CPluginContext::Clear() {
    m_pHostInterface1 = nullptr;
    m_pHostInterface2 = nullptr;
    m_pHostInterface3 = nullptr;
    m_pHostInterface4 = nullptr;
}

// Null in two cases, so callers must test it: host object 2 is not set, or it returned null
// itself.
const orvanedesk::IClientConfig* CPluginContext::GetClientConfig() const {
    return m_pHostInterface2 != nullptr ? m_pHostInterface2->GetClientConfig() : nullptr;
}

uint16_t CPluginContext::GetLocalUpgradeServerPort() const {
    const orvanedesk::IClientConfig* pConfig = GetClientConfig();
    return pConfig != nullptr ? pConfig->GetLocalUpgradeServerPort() : 0;
}

bool CPluginContext::IsUpgradeServerEnabled() const {
    const orvanedesk::IClientConfig* pConfig = GetClientConfig();
    return pConfig != nullptr && pConfig->IsUpgradeServerEnabled();
}

}  // namespace Tamber
