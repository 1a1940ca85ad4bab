/*
 * Connects a server and blocks until its key exchange is reported or the wait ends. The observer
 * is attached before Connect, so an early event is not missed, and is removed before it is
 * destroyed.
 */
#include "ConnectedServer.h"

#include "orvanedesk/ServerInfo.h"

namespace TamberBench {

CConnectedServer::CConnectedServer(const std::string& strGUID, uint16_t usPort) {
    orvanedesk::ServerInfo stInfo;
    stInfo.strAddress = "127.0.0.1";
    stInfo.usPort = usPort;
    m_pServer = new Tamber::CUpgradeServer(strGUID, "bench " + strGUID, stInfo, false, true);
    m_pServer->AddObserver(&m_observer);
    m_bAgreed = m_pServer->Connect() &&
                m_observer.WaitForCount(orvanedesk::IAbstractUpgradeServerObserver::KeyExchanged, 1);
}

CConnectedServer::~CConnectedServer() {
    m_pServer->Disconnect();
    m_pServer->StopClientEvents();
    m_pServer->RemoveObserverSync(&m_observer);
    m_pServer = nullptr;
}

}  // namespace TamberBench
