/*
 * Keeps the two command-line settings in atomics filled at construction; the object is its own
 * provider and loads a value per call, without a lock.
 */
#include "HostConfig.h"

CHostConfig::CHostConfig(uint16_t usLocalPort, bool bUpgradeServerEnabled)
    : m_usLocalPort(usLocalPort), m_bUpgradeServerEnabled(bUpgradeServerEnabled) {}

CHostConfig::~CHostConfig() {}

orvanedesk::IClientConfig* CHostConfig::GetClientConfig() { return this; }

uint16_t CHostConfig::GetLocalUpgradeServerPort() const { return m_usLocalPort.load(); }

bool CHostConfig::IsUpgradeServerEnabled() const { return m_bUpgradeServerEnabled.load(); }
