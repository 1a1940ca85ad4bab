#include "HostSession.h"

#include <QCoreApplication>
#include <QJsonObject>

#include "HostOutput.h"
#include "HostText.h"
#include "NotifyLoopGate.h"
#include "corvel/MessageLoopForNotify.h"

namespace {

// The host's device-type code of upgrade-server managers.
const int32_t kDeviceTypeUpgradeServer = 5;
const int kDrainTimeoutMs = 10000;
const int kNameChars = 64;

Corvel::CMessageLoopForNotify& NotifyLoop() { return Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance(); }

}  // namespace

CHostSession::CHostSession(const HostOptions& stOptions, std::vector<orvanedesk::AddDeviceParam> vecDevices)
    : m_stOptions(stOptions),
      m_config(stOptions.usLocalPort, stOptions.bUpgradeServerEnabled),
      m_pPlugin(nullptr),
      m_bNotifyLoopStarted(false),
      m_bInitialised(false),
      m_bPageCreated(false),
      m_pManager(nullptr),
      m_pDevices(stOptions.strDevicesPath.isEmpty()
                     ? nullptr
                     : new CHostDeviceManager(std::move(vecDevices), stOptions.strUpgradePackagePath.toStdString())),
      m_bAnyKeyAgreed(false) {}

CHostSession::~CHostSession() { Stop(); }

bool CHostSession::Load(QString& strError) {
    const QString strPath = m_stOptions.strPluginPath.isEmpty()
                                ? QCoreApplication::applicationDirPath() + "/libTamber.so"
                                : m_stOptions.strPluginPath;
    m_loader.setFileName(strPath);
    // Qt reads the metadata without loading the library, so a wrong file is turned away before its
    // code runs.
    const QJsonObject metaData = m_loader.metaData();
    if (metaData.isEmpty()) {
        strError = "cannot read the plug-in " + strPath + ": " + m_loader.errorString();
        return false;
    }
    const QString strIID = metaData.value("IID").toString();
    const QString strClassName = metaData.value("className").toString();
    if (strIID != "Tamber" || strClassName != "CTamber") {
        strError = QString("%1 is not the upgrade-server plug-in (IID \"%2\", class \"%3\")")
                       .arg(strPath, strIID, strClassName);
        return false;
    }
    QObject* pInstance = m_loader.instance();
    if (pInstance == nullptr) {
        strError = "cannot load the plug-in " + strPath + ": " + m_loader.errorString();
        return false;
    }
    // The right IID and class name do not prove the interface; the cast gives null when the
    // instance does not declare it.
    m_pPlugin = qobject_cast<orvanedesk::IClientManagerPluginAPI*>(pInstance);
    if (m_pPlugin == nullptr) {
        strError = strPath + " does not offer the host's plug-in interface";
        return false;
    }
    HostPrint(QString("plugin: %1 loaded from %2").arg(QString::fromStdString(m_pPlugin->GetPluginName()), strPath));
    return true;
}

bool CHostSession::Start(QString& strError) {
    if (!Load(strError)) {
        return false;
    }
    m_bNotifyLoopStarted = NotifyLoop().Start();
    if (!m_bNotifyLoopStarted) {
        strError = "the notification loop did not start";
        return false;
    }

    CNotifyLoopGate gate;
    m_pPlugin->SetHostInterface1(nullptr);
    m_pPlugin->SetHostInterface2(&m_config);
    m_pPlugin->SetHostInterface3(nullptr);
    m_pPlugin->SetHostInterface4(nullptr);
    m_bInitialised = m_pPlugin->Init();
    if (!m_bInitialised) {
        strError = "the plug-in did not initialise (the reason is in log/corvel.log in the data folder, or on "
                   "standard error above where that file cannot be written)";
        return false;
    }
    orvanedesk::IBaseAbstractDeviceManager* pDeviceManager = m_pPlugin->GetDeviceManager();
    if (pDeviceManager == nullptr || pDeviceManager->GetDeviceType() != kDeviceTypeUpgradeServer) {
        strError = "the plug-in has no upgrade-server manager";
        return false;
    }
    m_pManager = static_cast<orvanedesk::IAbstractUpgradeServerManager*>(pDeviceManager);
    HostPrint(QString("plugin: initialised, local upgrade server port %1, upgrade servers %2")
                  .arg(m_stOptions.usLocalPort)
                  .arg(m_stOptions.bUpgradeServerEnabled ? "on" : "off"));

    ListServers();
    m_pManagerObserver.reset(new CManagerObserver([this](const CManagerObserver::Param& stParam) {
        OnManagerNotification(stParam);
    }));
    m_pManager->AddObserver(m_pManagerObserver.get());
    FollowAllServers();
    // Everything the start-up queued now reaches the observers.
    gate.Open();
    NotifyLoop().WaitForIdle(kDrainTimeoutMs);

    m_pPlugin->CreateManagerUI();
    m_bPageCreated = true;
    orvanedesk::IAbstractManagerUI* pManagerUI = m_pPlugin->GetManagerUI();
    if (pManagerUI == nullptr || pManagerUI->GetWidget() == nullptr) {
        strError = "the plug-in has no management page";
        return false;
    }
    m_pWindow.reset(new CHostWindow(pManagerUI->GetWidget(), pManagerUI->GetTreeModel()));
    m_pWindow->show();
    HostPrint("host: ready");
    return true;
}

void CHostSession::ListServers() {
    std::vector<orvanedesk::UpgradeServerInfo> vecInfo;
    m_pManager->GetAllUpgradeServerInfo(vecInfo);
    HostPrint(QString("servers: %1").arg(vecInfo.size()));
    for (const orvanedesk::UpgradeServerInfo& stInfo : vecInfo) {
        HostPrint(QString("server %1 \"%2\" %3:%4 %5")
                      .arg(QString::fromStdString(stInfo.strGUID), PrintableLocalText(stInfo.strName, kNameChars),
                           PrintableLocalText(stInfo.strAddress, kNameChars), QString::number(stInfo.usPort),
                           stInfo.bConnected ? "connected" : "not connected"));
    }
}

void CHostSession::PrintSummary() {
    if (!m_pDevices || m_pManager == nullptr) {
        return;
    }
    const std::map<std::string, CHostDeviceManager::Counts> mapCounts = m_pDevices->GetCounts();
    std::vector<orvanedesk::UpgradeServerInfo> vecInfo;
    m_pManager->GetAllUpgradeServerInfo(vecInfo);
    for (const orvanedesk::UpgradeServerInfo& stInfo : vecInfo) {
        const auto it = mapCounts.find(stInfo.strGUID);
        const CHostDeviceManager::Counts stCounts = it != mapCounts.end() ? it->second : CHostDeviceManager::Counts();
        HostPrint(QString("summary: server %1 \"%2\" %3:%4: %5 sent, %6 reported as needing an update, %7 ordered, "
                          "%8 finished")
                      .arg(QString::fromStdString(stInfo.strGUID), PrintableLocalText(stInfo.strName, kNameChars),
                           PrintableLocalText(stInfo.strAddress, kNameChars), QString::number(stInfo.usPort),
                           Count(stCounts.uSent, "device", "devices"), QString::number(stCounts.uNeedingUpdate),
                           Count(stCounts.uOrdered, "update", "updates"), QString::number(stCounts.uFinished)));
    }
}

void CHostSession::SetAllUpdatesFinishedHandler(std::function<void()> handler) {
    if (m_pDevices) {
        m_pDevices->SetAllFinishedHandler(std::move(handler));
    }
}

void CHostSession::FollowAllServers() {
    std::vector<orvanedesk::IAbstractUpgradeServer*> vecServers;
    m_pManager->GetAllUpgradeServers(vecServers);
    for (orvanedesk::IAbstractUpgradeServer* pServer : vecServers) {
        Follow(pServer);
    }
}

void CHostSession::Follow(orvanedesk::IAbstractUpgradeServer* pServer) {
    const std::string strGUID = pServer->GetGUID();
    std::lock_guard<std::mutex> lock(m_mutexFollowed);
    if (m_mapFollowed.count(strGUID) != 0) {
        m_pManager->ReleaseUpgradeServer(pServer);
        return;
    }
    Followed& followed = m_mapFollowed[strGUID];
    followed.pServer = pServer;
    followed.pObserver.reset(new CServerObserver(
        *pServer, [this](orvanedesk::IAbstractUpgradeServer& server, const CServerObserver::Param& stParam) {
            OnServerNotification(server, stParam);
        }));
    pServer->AddObserver(followed.pObserver.get());
}

void CHostSession::Unfollow(const std::string& strGUID) {
    std::lock_guard<std::mutex> lock(m_mutexFollowed);
    auto it = m_mapFollowed.find(strGUID);
    if (it == m_mapFollowed.end()) {
        return;
    }
    // The order counts: the server drops the observer while both exist, then the server is
    // released, and erasing the entry destroys the observer last.
    it->second.pServer->RemoveObserverSync(it->second.pObserver.get());
    m_pManager->ReleaseUpgradeServer(it->second.pServer);
    m_mapFollowed.erase(it);
}

void CHostSession::OnManagerNotification(const CManagerObserver::Param& stParam) {
    if (stParam.iType == CManagerObserver::ServerAdded) {
        orvanedesk::IAbstractUpgradeServer* pServer = m_pManager->GetUpgradeServer(stParam.strGUID);
        // Null leaves nothing to follow, and nothing to release.
        if (pServer != nullptr) {
            Follow(pServer);
        }
    } else if (stParam.iType == CManagerObserver::ServerDeleted) {
        Unfollow(stParam.strGUID);
    }
}

void CHostSession::OnServerNotification(orvanedesk::IAbstractUpgradeServer& server,
                                        const CServerObserver::Param& stParam) {
    if (stParam.iType == CServerObserver::KeyExchanged) {
        m_bAnyKeyAgreed = true;
    }
    if (!m_pDevices) {
        return;
    }
    switch (stParam.iType) {
    case CServerObserver::KeyExchanged:
        m_pDevices->OnKeyExchanged(server);
        break;
    case CServerObserver::DevUpdateInfos:
        m_pDevices->OnUpdateInfos(server, stParam.vecUpdateInfo);
        break;
    case CServerObserver::DevUpdateStates:
        m_pDevices->OnUpdateStates(stParam.strGUID, stParam.vecUpdateState);
        break;
    default:
        break;
    }
}

// Each part checks its own pointer or flag, so this works after a Start that failed at any step,
// and again when the destructor calls it after an explicit Stop.
void CHostSession::Stop() {
    // The observers leave their lists before they go; the manager's first, so that nothing
    // follows a new server while the others are let go.
    if (m_pManager != nullptr && m_pManagerObserver) {
        m_pManager->RemoveObserverSync(m_pManagerObserver.get());
    }
    m_pManagerObserver.reset();
    {
        // With the manager's observer gone, the remaining servers are let go in the same order as
        // in Unfollow.
        std::lock_guard<std::mutex> lock(m_mutexFollowed);
        for (auto& entry : m_mapFollowed) {
            entry.second.pServer->RemoveObserverSync(entry.second.pObserver.get());
            m_pManager->ReleaseUpgradeServer(entry.second.pServer);
        }
        m_mapFollowed.clear();
    }
    // Cleared before the plug-in is shut down, since the manager was obtained from it.
    m_pManager = nullptr;

    if (m_pPlugin != nullptr) {
        if (m_bPageCreated) {
            m_pPlugin->DestroyManagerUI();
            m_bPageCreated = false;
        }
        // The page and its model are the host's once handed out; they go while the engine
        // behind them still runs, and before the module that holds their code.
        m_pWindow.reset();
        m_pPlugin->Uninit();
        m_bInitialised = false;
        m_pPlugin = nullptr;
    }
    // The loop outlives Uninit, so that calls queued during the shutdown can still run.
    if (m_bNotifyLoopStarted) {
        // Queued calls of the plug-in run (or find their target gone) before the loop ends.
        NotifyLoop().WaitForIdle(kDrainTimeoutMs);
        NotifyLoop().Stop();
        m_bNotifyLoopStarted = false;
    }
    // Unloading comes last, because queued calls and the page may need code from the module until
    // then. This also covers a module that loaded but failed the interface check, where m_pPlugin
    // stayed null.
    if (m_loader.isLoaded()) {
        m_loader.unload();
        HostPrint("host: shut down");
    }
}
