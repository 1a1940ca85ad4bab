#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "orvanedesk/AddDeviceParam.h"
#include "orvanedesk/DevUpdateInfoParam.h"
#include "orvanedesk/DevUpdateStateParam.h"
#include "orvanedesk/IAbstractUpgradeServer.h"

// The host's device manager, as far as the upgrade servers see it: hands its device list to
// each server whose keys are agreed, orders the update of its devices that a server says need
// one, and keeps count of what came of it per server. Only devices of its own list are
// counted or ordered, so what a server reports cannot grow it.
class CHostDeviceManager {
public:
    struct Counts {
        size_t uSent = 0;  // the devices of the list, once it was handed to the server
        size_t uNeedingUpdate = 0;
        size_t uOrdered = 0;
        size_t uFinished = 0;  // ordered, and reported at 100%
    };

    // An empty package path orders nothing.
    CHostDeviceManager(std::vector<orvanedesk::AddDeviceParam> vecDevices, std::string strPackagePath);
    CHostDeviceManager(const CHostDeviceManager&) = delete;
    CHostDeviceManager& operator=(const CHostDeviceManager&) = delete;

    // Before the first notification: called once, on the notification loop, when every update
    // ordered so far has reached 100%.
    void SetAllFinishedHandler(std::function<void()> handler);

    // Notification loop, from the observer of that server.
    void OnKeyExchanged(orvanedesk::IAbstractUpgradeServer& server);
    void OnUpdateInfos(orvanedesk::IAbstractUpgradeServer& server,
                       const std::vector<orvanedesk::DevUpdateInfoParam>& vecInfos);
    void OnUpdateStates(const std::string& strServerGUID, const std::vector<orvanedesk::DevUpdateStateParam>& vecStates);

    // Any thread; a server that has heard nothing has no entry.
    std::map<std::string, Counts> GetCounts() const;

private:
    struct ServerRecord {
        bool bSent = false;
        std::set<size_t> setNeedingUpdate;  // indexes into m_vecDevices
        std::set<size_t> setOrdered;
        std::set<size_t> setFinished;
    };

    // The index of a device of the list, or npos.
    size_t Find(const std::string& strGUID) const;

    const std::vector<orvanedesk::AddDeviceParam> m_vecDevices;
    const std::string m_strPackagePath;
    std::map<std::string, size_t> m_mapIndexByGUID;  // upper-case GUID
    std::function<void()> m_allFinished;

    mutable std::mutex m_mutex;
    std::map<std::string, ServerRecord> m_mapServers;
    bool m_bAllFinished = false;
};
