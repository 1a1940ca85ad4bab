#pragma once

#include <cstdint>
#include <string>

#include "ServerObserver.h"
#include "foundation/ScopedRefPtr.h"
#include "logical/UpgradeServer.h"

namespace TamberBench {

// One upgrade server of the plug-in, connected over the real transport to a loopback server
// that agreed a key with it, and watched by a host observer.
class CConnectedServer {
public:
    CConnectedServer(const std::string& strGUID, uint16_t usPort);
    ~CConnectedServer();
    CConnectedServer(const CConnectedServer&) = delete;
    CConnectedServer& operator=(const CConnectedServer&) = delete;

    // False when the connection or the key agreement did not come about.
    bool IsAgreed() const { return m_bAgreed; }

    const Corvel::CScopedRefPtr<Tamber::CUpgradeServer>& Server() const { return m_pServer; }
    const CServerObserver& Observer() const { return m_observer; }

private:
    Corvel::CScopedRefPtr<Tamber::CUpgradeServer> m_pServer;
    CServerObserver m_observer;
    bool m_bAgreed = false;
};

}  // namespace TamberBench
