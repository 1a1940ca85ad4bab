#pragma once

#include <atomic>
#include <boost/thread/shared_mutex.hpp>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "corvel/Noncopyable.h"
#include "foundation/ObserverableWrap.h"
#include "foundation/ScopedRefPtr.h"
#include "logical/DatabaseSession/UpgradeServerDBInfo.h"
#include "logical/UpgradeServer.h"
#include "logical/UpgradeServerErrors.h"
#include "orvanedesk/IAbstractUpgradeServerManagerObserver.h"
#include "orvanedesk/ServerInfo.h"

namespace Tamber {

// The one owner of all upgrade servers (Corvel::CSingleton): loads them at start, adds the
// host's local server, adds and deletes servers with their rows, hands out references and
// announces additions and deletions to the host's manager observers. Opens no connection.
//
// Adds and deletes run on the GUI thread (and the one add of Init before the page exists), so
// the count test and the insert of an add never interleave with another add or a delete.
class CUpgradeServerManager
    : public Corvel::CObserverableWrap<CUpgradeServerManager, orvanedesk::IAbstractUpgradeServerManagerObserver>,
      private Corvel::CNonThreadSafe {
public:
    using Param = orvanedesk::IAbstractUpgradeServerManagerObserver::Param;
    using ServerRef = Corvel::CScopedRefPtr<CUpgradeServer>;

    static constexpr size_t kMaxServers = 2;

    CUpgradeServerManager();
    ~CUpgradeServerManager();
    CUpgradeServerManager(const CUpgradeServerManager&) = delete;
    CUpgradeServerManager& operator=(const CUpgradeServerManager&) = delete;

    void Init();
    // Ends every device list's wait for a key agreement first, so it never waits for one.
    void Uninit();
    // Ends every device list's wait for a key agreement now, and every later one at once. The
    // plug-in calls it before it stops the work thread, which such a wait holds for up to 30 s.
    void EndKeyWaits();

    // Null when refused, or with kErrorDatabaseWrite when its row could not be stored: the
    // server then does not exist and nothing is announced.
    ServerRef AddUpgradeServer(const std::string& strName, const orvanedesk::ServerInfo& stServerInfo, bool bAutoAdded);
    bool DeleteUpgradeServer(const std::string& strGUID);
    // Whether a server other than strExceptGUID has this address text and port.
    bool IsAddressUsed(const orvanedesk::ServerInfo& stServerInfo, const std::string& strExceptGUID);
    ServerRef GetUpgradeServer(const std::string& strGUID);
    // Ascending by GUID text; always true.
    bool GetAllUpgradeServers(std::vector<ServerRef>& vecServers);
    int32_t GetUpgradeServerCount();
    bool IsInit() const;

    void NotifyObservers(const Param& stParam);

private:
    using ServerMap = std::map<std::string, ServerRef>;

    // Detaches every server from its client's events before the map's references go, so that
    // none is destroyed while an event is on its way to it.
    static void ReleaseServers(ServerMap& mapServers);
    // Inserts the row of a new server in a transaction of its own; false, with nothing
    // stored, when a statement or the commit failed.
    static bool StoreNewRow(const UpgradeServerDBInfo& stRow);

    ServerMap m_mapUpgradeServer;
    boost::shared_mutex m_mutexUpgradeServer;
    // Init and Uninit run on one thread; IsInit may be asked from any.
    std::atomic<bool> m_bInit;
};

}  // namespace Tamber
