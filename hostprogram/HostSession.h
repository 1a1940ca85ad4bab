#pragma once

#include <QPluginLoader>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "HostConfig.h"
#include "HostOptions.h"
#include "HostWindow.h"
#include "ManagerObserver.h"
#include "ServerObserver.h"
#include "orvanedesk/IAbstractUpgradeServerManager.h"
#include "orvanedesk/IClientManagerPluginAPI.h"

// The host's side of one run of the plug-in: loads and starts it, follows the manager and
// every server with observers, shows the management page in the host's window, and shuts it
// all down in the host's order. GUI thread, with a QApplication.
class CHostSession {
public:
    explicit CHostSession(const HostOptions& stOptions);
    ~CHostSession();
    CHostSession(const CHostSession&) = delete;
    CHostSession& operator=(const CHostSession&) = delete;

    // False with the reason; Stop then undoes what was started.
    bool Start(QString& strError);
    void Stop();

    // Null until Start has made it, and again after Stop.
    CHostWindow* GetWindow() const { return m_pWindow.get(); }
    // One line per server with its link state.
    void ListServers();

private:
    struct Followed {
        orvanedesk::IAbstractUpgradeServer* pServer;
        std::unique_ptr<CServerObserver> pObserver;
    };

    bool Load(QString& strError);
    void FollowAllServers();
    // Notification loop: the manager's additions and deletions.
    void OnManagerNotification(const CManagerObserver::Param& stParam);
    void Follow(orvanedesk::IAbstractUpgradeServer* pServer);
    void Unfollow(const std::string& strGUID);

    const HostOptions m_stOptions;
    CHostConfig m_config;
    QPluginLoader m_loader;
    orvanedesk::IClientManagerPluginAPI* m_pPlugin;
    bool m_bNotifyLoopStarted;
    bool m_bInitialised;
    bool m_bPageCreated;
    orvanedesk::IAbstractUpgradeServerManager* m_pManager;
    std::unique_ptr<CManagerObserver> m_pManagerObserver;
    // Holds the page and its tree model once the plug-in has handed them out.
    std::unique_ptr<CHostWindow> m_pWindow;

    // The servers followed, by GUID: the manager's notifications change it on the loop.
    std::mutex m_mutexFollowed;
    std::map<std::string, Followed> m_mapFollowed;
};
