#include "HostDeviceManager.h"

#include <QString>
#include <algorithm>
#include <cctype>

#include "HostOutput.h"
#include "HostText.h"

namespace {

const int kProgressDone = 100;
const int kPathChars = 200;

std::string Upper(std::string strText) {
    std::transform(strText.begin(), strText.end(), strText.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return strText;
}

QString ServerLine(const std::string& strGUID, const QString& strText) {
    return QString("server %1: %2").arg(QString::fromStdString(strGUID), strText);
}

}  // namespace

CHostDeviceManager::CHostDeviceManager(std::vector<orvanedesk::AddDeviceParam> vecDevices, std::string strPackagePath)
    : m_vecDevices(std::move(vecDevices)), m_strPackagePath(std::move(strPackagePath)) {
    for (size_t uIndex = 0; uIndex < m_vecDevices.size(); ++uIndex) {
        m_mapIndexByGUID[Upper(m_vecDevices[uIndex].strGUID)] = uIndex;
    }
}

void CHostDeviceManager::SetAllFinishedHandler(std::function<void()> handler) { m_allFinished = std::move(handler); }

size_t CHostDeviceManager::Find(const std::string& strGUID) const {
    const auto it = m_mapIndexByGUID.find(Upper(strGUID));
    return it == m_mapIndexByGUID.end() ? std::string::npos : it->second;
}

void CHostDeviceManager::OnKeyExchanged(orvanedesk::IAbstractUpgradeServer& server) {
    const std::string strGUID = server.GetGUID();
    // Every agreement, as the host does: the server may have lost what it was told before.
    if (!server.AddDevices(m_vecDevices)) {
        HostPrint(ServerLine(strGUID, "the device list could not be handed to the plug-in"));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapServers[strGUID].bSent = true;
    }
    HostPrint(ServerLine(strGUID, Count(m_vecDevices.size(), "device", "devices") + " sent"));
}

void CHostDeviceManager::OnUpdateInfos(orvanedesk::IAbstractUpgradeServer& server,
                                       const std::vector<orvanedesk::DevUpdateInfoParam>& vecInfos) {
    const std::string strGUID = server.GetGUID();
    std::vector<orvanedesk::DevUpdateParam> vecOrders;
    size_t uStrangers = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ServerRecord& record = m_mapServers[strGUID];
        for (const orvanedesk::DevUpdateInfoParam& stInfo : vecInfos) {
            const size_t uIndex = Find(stInfo.strGUID);
            if (uIndex == std::string::npos) {
                ++uStrangers;
                continue;
            }
            record.setNeedingUpdate.insert(uIndex);
            // One order per device and server, however often the server repeats itself.
            if (m_strPackagePath.empty() || !record.setOrdered.insert(uIndex).second) {
                continue;
            }
            orvanedesk::DevUpdateParam stOrder;
            stOrder.strGUID = m_vecDevices[uIndex].strGUID;
            stOrder.strName = m_vecDevices[uIndex].strName;
            stOrder.strUpdatePackageName = stInfo.strUpdatePackageName;
            stOrder.strUpdatePackagePath = m_strPackagePath;
            stOrder.iStateFeedBack = 1;
            vecOrders.push_back(std::move(stOrder));
        }
    }
    if (uStrangers != 0) {
        HostPrint(ServerLine(strGUID, Count(uStrangers, "device it named is", "devices it named are") +
                                          " not in the device list"));
    }
    if (vecOrders.empty()) {
        return;
    }
    if (!server.UpgradeDevices(vecOrders)) {
        HostPrint(ServerLine(strGUID, "the update orders could not be handed to the plug-in"));
        return;
    }
    HostPrint(ServerLine(strGUID, Count(vecOrders.size(), "update", "updates") + " ordered with the package path \"" +
                                      PrintableLocalText(m_strPackagePath, kPathChars) + "\""));
}

void CHostDeviceManager::OnUpdateStates(const std::string& strServerGUID,
                                        const std::vector<orvanedesk::DevUpdateStateParam>& vecStates) {
    bool bNowAllFinished = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ServerRecord& record = m_mapServers[strServerGUID];
        for (const orvanedesk::DevUpdateStateParam& stState : vecStates) {
            const size_t uIndex = Find(stState.strGUID);
            if (stState.iProgress >= kProgressDone && record.setOrdered.count(uIndex) != 0) {
                record.setFinished.insert(uIndex);
            }
        }
        size_t uOrdered = 0;
        bool bAllFinished = true;
        for (const auto& entry : m_mapServers) {
            uOrdered += entry.second.setOrdered.size();
            bAllFinished = bAllFinished && entry.second.setFinished.size() == entry.second.setOrdered.size();
        }
        bNowAllFinished = uOrdered != 0 && bAllFinished && !m_bAllFinished;
        m_bAllFinished = m_bAllFinished || bNowAllFinished;
    }
    if (bNowAllFinished) {
        HostPrint("updates: every update ordered has reached 100%");
        if (m_allFinished) {
            m_allFinished();
        }
    }
}

std::map<std::string, CHostDeviceManager::Counts> CHostDeviceManager::GetCounts() const {
    std::map<std::string, Counts> mapCounts;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : m_mapServers) {
        Counts& counts = mapCounts[entry.first];
        counts.uSent = entry.second.bSent ? m_vecDevices.size() : 0;
        counts.uNeedingUpdate = entry.second.setNeedingUpdate.size();
        counts.uOrdered = entry.second.setOrdered.size();
        counts.uFinished = entry.second.setFinished.size();
    }
    return mapCounts;
}
