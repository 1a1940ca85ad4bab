#pragma once

#include <QPluginLoader>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HostConfig.h"
#include "HostDeviceManager.h"
#include "HostOptions.h"
#include "HostWindow.h"
#include "ManagerObserver.h"
#include "ServerObserver.h"
#include "orvanedesk/IAbstractUpgradeServerManager.h"
#include "orvanedesk/IClientManagerPluginAPI.h"

// The host's side of one run of the plug-in: loads and starts it, follows the manager and
// every server with observers, plays the host's device manager when it has a device list,
// shows the management page in the host's window, and shuts it all down in the host's order.
// GUI thread, with a QApplication.
class CHostSession {
public:
    // The device list is used when stOptions names one.
    explicit CHostSession(const HostOptions& stOptions, std::vector<orvanedesk::AddDeviceParam> vecDevices = {});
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
    // One line per server: devices sent, reported as needing an update, ordered, finished.
    void PrintSummary();

    // Before Start: called once, on the notification loop, when every update ordered has
    // reached 100%.
    void SetAllUpdatesFinishedHandler(std::function<void()> handler);
    // Whether some server has reached a key agreement since Start; any thread.
    bool AnyKeyAgreed() const { return m_bAnyKeyAgreed.load(); }

private:
    struct Followed {
        orvanedesk::IAbstractUpgradeServer* pServer;
        std::unique_ptr<CServerObserver> pObserver;
    };

    bool Load(QString& strError);
    void FollowAllServers();
    // Notification loop: the manager's additions and deletions.
    void OnManagerNotification(const CManagerObserver::Param& stParam);
    // Notification loop: a server's notifications, after its observer printed them.
    void OnServerNotification(orvanedesk::IAbstractUpgradeServer& server, const CServerObserver::Param& stParam);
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
    // Null without a device list.
    const std::unique_ptr<CHostDeviceManager> m_pDevices;
    std::atomic<bool> m_bAnyKeyAgreed;

    // The servers followed, by GUID: the manager's notifications change it on the loop.
    std::mutex m_mutexFollowed;
    std::map<std::string, Followed> m_mapFollowed;
};
