/*
 * Answers the host's questions about the server list from the manager singleton. Lookups work on
 * references taken from the manager, so a server stays usable while its info is read or a delegate
 * is built for it. The info calls hand out copies, while the object calls make new delegates that
 * the host owns and gives back through ReleaseUpgradeServer.
 */
#include "host/UpgradeServerManagerDelegate.h"

#include <new>

#include "foundation/Singleton.h"
#include "host/UpgradeServerDelegate.h"
#include "logical/UpgradeServerManager.h"

namespace Tamber {

namespace {

CUpgradeServerManager& Manager() { return Corvel::CSingleton<CUpgradeServerManager>::Instance(); }

}  // namespace

CUpgradeServerManagerDelegate::CUpgradeServerManagerDelegate() {}

CUpgradeServerManagerDelegate::~CUpgradeServerManagerDelegate() {}

int32_t CUpgradeServerManagerDelegate::GetDeviceType() { return kDeviceTypeUpgradeServer; }

std::string CUpgradeServerManagerDelegate::GetPluginName() { return "Tamber"; }

orvanedesk::DeviceManagerFlags CUpgradeServerManagerDelegate::GetFlags() {
    orvanedesk::DeviceManagerFlags stFlags;
    stFlags.iFlags = 1;
    return stFlags;
}

bool CUpgradeServerManagerDelegate::GetUpgradeServerInfo(orvanedesk::UpgradeServerInfo& stInfo,
                                                         const std::string& strGUID) {
    // Reset before the lookup, so an unknown GUID does not leave an earlier server's data behind.
    // For the same reason strGUID must not refer to a text inside stInfo.
    stInfo = orvanedesk::UpgradeServerInfo();
    const CUpgradeServerManager::ServerRef pServer = Manager().GetUpgradeServer(strGUID);
    if (!pServer) {
        return false;
    }
    stInfo = pServer->GetInfo();
    return true;
}

bool CUpgradeServerManagerDelegate::GetAllUpgradeServerInfo(std::vector<orvanedesk::UpgradeServerInfo>& vecInfo) {
    vecInfo.clear();
    std::vector<CUpgradeServerManager::ServerRef> vecServers;
    Manager().GetAllUpgradeServers(vecServers);
    vecInfo.reserve(vecServers.size());
    for (const CUpgradeServerManager::ServerRef& pServer : vecServers) {
        vecInfo.push_back(pServer->GetInfo());
    }
    return true;
}

orvanedesk::IAbstractUpgradeServer* CUpgradeServerManagerDelegate::GetUpgradeServer(const std::string& strGUID) {
    const CUpgradeServerManager::ServerRef pServer = Manager().GetUpgradeServer(strGUID);
    if (!pServer) {
        return nullptr;
    }
    // Null therefore means an unknown GUID or a failed allocation.
    return new (std::nothrow) CUpgradeServerDelegate(pServer);
}

bool CUpgradeServerManagerDelegate::GetAllUpgradeServers(std::vector<orvanedesk::IAbstractUpgradeServer*>& vecServers) {
    vecServers.clear();
    std::vector<CUpgradeServerManager::ServerRef> vecRefs;
    Manager().GetAllUpgradeServers(vecRefs);
    // Room for every server up front means that no push_back below has to reallocate, so none can
    // throw and lose a delegate just made.
    vecServers.reserve(vecRefs.size());
    for (const CUpgradeServerManager::ServerRef& pServer : vecRefs) {
        // One that cannot be made is left out: the host gets no null entry.
        CUpgradeServerDelegate* pDelegate = new (std::nothrow) CUpgradeServerDelegate(pServer);
        if (pDelegate != nullptr) {
            vecServers.push_back(pDelegate);
        }
    }
    // True even when a delegate was left out or there are no servers; the vector's size is what
    // counts.
    return true;
}

// Deletes through the interface's virtual destructor, and null does nothing. Pass each object from
// the two getters once.
bool CUpgradeServerManagerDelegate::ReleaseUpgradeServer(orvanedesk::IAbstractUpgradeServer* pServer) {
    delete pServer;
    return true;
}

bool CUpgradeServerManagerDelegate::AddObserver(orvanedesk::IAbstractUpgradeServerManagerObserver* pObserver) {
    return Manager().AddObserver(pObserver);
}

bool CUpgradeServerManagerDelegate::RemoveObserver(orvanedesk::IAbstractUpgradeServerManagerObserver* pObserver) {
    return Manager().RemoveObserver(pObserver);
}

bool CUpgradeServerManagerDelegate::RemoveObserverSync(orvanedesk::IAbstractUpgradeServerManagerObserver* pObserver) {
    return Manager().RemoveObserverSync(pObserver);
}

}  // namespace Tamber
