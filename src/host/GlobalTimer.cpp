/*
 * Runs a reconnect pass over the manager's servers, once straight from Start and then at each
 * timeout of a repeating timer.
 */
#include "host/GlobalTimer.h"

#include <QTimer>
#include <new>
#include <vector>

#include "foundation/Singleton.h"
#include "logical/UpgradeServerManager.h"

namespace Tamber {

// Being a child of this object, the timer is deleted by Qt and needs no delete here.
CGlobalTimer::CGlobalTimer(QObject* pParent) : QObject(pParent), m_pTimer(new (std::nothrow) QTimer(this)) {
    if (m_pTimer != nullptr) {
        connect(m_pTimer, &QTimer::timeout, this, &CGlobalTimer::OnDeviceCycleTimer);
    }
}

CGlobalTimer::~CGlobalTimer() { Stop(); }

void CGlobalTimer::Start() {
    if (m_pTimer == nullptr) {
        return;
    }
    m_pTimer->start(kCycleIntervalMs);
    // The timer first fires after a whole interval, 180000 ms or three minutes, so the first pass
    // is run by hand.
    OnDeviceCycleTimer();
}

void CGlobalTimer::Stop() {
    if (m_pTimer != nullptr && m_pTimer->isActive()) {
        m_pTimer->stop();
    }
}

void CGlobalTimer::OnDeviceCycleTimer() {
    std::vector<CUpgradeServerManager::ServerRef> vecServers;
    Corvel::CSingleton<CUpgradeServerManager>::Instance().GetAllUpgradeServers(vecServers);
    // A server whose client holds a handle for its stored endpoint is left to the transport's
    // own reconnection.
    for (const CUpgradeServerManager::ServerRef& pServer : vecServers) {
        pServer->RefreshConnection();
    }
}

}  // namespace Tamber
