#pragma once

#include <cstdint>
#include <string>

#include "HostTestSupport.h"
#include "logical/UpgradeServerManager.h"

class CPublicClientController;

namespace Quenvale {
class CInformationMgr;
}  // namespace Quenvale

namespace TamberTest {

// The engine under a page test, as the plug-in runs it: the plug-in database emptied, host
// object 2 with the port of the local server, the manager initialised (which adds the local
// server "127.0.0.1"), the work thread running, the start's notifications delivered. The
// host's records (right checks, operation log, notices, error boxes) start empty and the user
// holds every right.
class CFrameTestEngine {
public:
    using ServerRef = Tamber::CUpgradeServerManager::ServerRef;

    static constexpr uint16_t kLocalPort = 15100;

    // bKeepLocalServer false: the local server is deleted again, so the list starts empty.
    bool Start(bool bKeepLocalServer);
    // False when what the engine's end posted to the notification loop did not run in time.
    bool Stop();

    static Tamber::CUpgradeServerManager& Manager();
    static CPublicClientController* Controller();
    static Quenvale::CInformationMgr* InformationMgr();

    // The server that Init added; null when it is gone.
    static ServerRef LocalServer();
    static ServerRef AddServer(const std::string& strName, const std::string& strAddress, uint16_t usPort);

    CTestHostConfig& Config() { return m_config; }

private:
    CTestHostConfig m_config;
};

}  // namespace TamberTest
