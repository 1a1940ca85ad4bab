/*
 * Brings the plug-in's singletons up for a page test and takes them down again. Start() empties
 * the database and the recorded host calls, sets the host object, then initialises the manager and
 * starts the work thread. Stop() goes the other way and drains the notification loop before the
 * host object is cleared. The state is global to the process, so a second Start() has to follow a
 * Stop().
 */
#include "FrameTestEngine.h"

#include <vector>

#include "ScriptedTransport.h"
#include "TestDatabase.h"
#include "foundation/PluginContext.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "guitoolkit/ObjectSingleton.h"
#include "guitoolkit/UiSingleton.h"
#include "quenvale/InformationMgr.h"
#include "quenvale/PublicClientController.h"
#include "support/Wait.h"

namespace TamberTest {

bool CFrameTestEngine::Start(bool bKeepLocalServer) {
    if (!CheckPluginDatabase()) {
        return false;
    }
    ClearPluginDatabase();
    CScriptedTransport::Instance().Reset();
    Controller()->ClearRecords();
    Controller()->SetOperRight(UserPermission::UpgradeServerManage, true);
    InformationMgr()->ClearRecords();

    // The port has to be in place before Init(), which adds the local server with it.
    m_config.Set(kLocalPort, true);
    Corvel::CSingleton<Tamber::CPluginContext>::Instance().SetHostInterface2(&m_config);
    Manager().Init();
    if (!Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().Start()) {
        return false;
    }
    const ServerRef pLocal = LocalServer();
    if (!pLocal) {
        return false;
    }
    // The short circuit deletes only when an empty list is wanted; the drain below then delivers
    // that deletion's notification too.
    if (!bKeepLocalServer && !Manager().DeleteUpgradeServer(pLocal->GetGUID())) {
        return false;
    }
    return DrainNotifyLoop();
}

bool CFrameTestEngine::Stop() {
    Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().Stop();
    Manager().Uninit();
    // The result is kept rather than returned here, so that the context is cleared even after a
    // time-out.
    const bool bDrained = DrainNotifyLoop();
    Corvel::CSingleton<Tamber::CPluginContext>::Instance().Clear();
    return bDrained;
}

Tamber::CUpgradeServerManager& CFrameTestEngine::Manager() {
    return Corvel::CSingleton<Tamber::CUpgradeServerManager>::Instance();
}

CPublicClientController* CFrameTestEngine::Controller() {
    return OrvaneGUIToolkit::CObjectSingleton<CPublicClientController>::Instance();
}

Quenvale::CInformationMgr* CFrameTestEngine::InformationMgr() {
    return OrvaneGUIToolkit::CUiSingleton<Quenvale::CInformationMgr>::Instance();
}

CFrameTestEngine::ServerRef CFrameTestEngine::LocalServer() {
    std::vector<ServerRef> vecServers;
    Manager().GetAllUpgradeServers(vecServers);
    for (const ServerRef& pServer : vecServers) {
        // The server is recognised by its flag and not by its name, so it is still found after a
        // rename.
        if (pServer->IsAutoAdded()) {
            return pServer;
        }
    }
    return ServerRef();
}

CFrameTestEngine::ServerRef CFrameTestEngine::AddServer(const std::string& strName, const std::string& strAddress,
                                                        uint16_t usPort) {
    orvanedesk::ServerInfo stServerInfo;
    stServerInfo.strAddress = strAddress;
    stServerInfo.usPort = usPort;
    return Manager().AddUpgradeServer(strName, stServerInfo, false);
}

}  // namespace TamberTest
