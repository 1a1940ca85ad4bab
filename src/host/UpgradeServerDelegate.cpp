/*
 * Passes the host's calls on one upgrade server to the server object behind it. Reads and observer
 * calls go straight through and return the server's own result. The three device operations share
 * one template instead, which wraps the list in a task and queues it, so their true says nothing
 * yet about the outcome on the server. The reference is used without a check, so a delegate has to
 * be built from a non-null one.
 */
#include "host/UpgradeServerDelegate.h"

#include <new>

#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "logical/AddDevicesTask.h"
#include "logical/DelDevicesTask.h"
#include "logical/UpgradeDevicesTask.h"
#include "logical/UpgradeServer.h"

namespace Tamber {

CUpgradeServerDelegate::CUpgradeServerDelegate(const Corvel::CScopedRefPtr<CUpgradeServer>& pUpgradeServer)
    : m_pUpgradeServer(pUpgradeServer) {}

CUpgradeServerDelegate::~CUpgradeServerDelegate() {}

std::string CUpgradeServerDelegate::GetGUID() { return m_pUpgradeServer->GetGUID(); }

std::string CUpgradeServerDelegate::GetName() { return m_pUpgradeServer->GetName(); }

std::string CUpgradeServerDelegate::GetAddress() { return m_pUpgradeServer->GetAddress(); }

uint16_t CUpgradeServerDelegate::GetPort() { return m_pUpgradeServer->GetPort(); }

bool CUpgradeServerDelegate::IsConnected() { return m_pUpgradeServer->IsConnected(); }

bool CUpgradeServerDelegate::IsKeyExchanged() { return m_pUpgradeServer->IsKeyExchanged(); }

Corvel::Error::ErrorCode CUpgradeServerDelegate::GetConnectError() { return m_pUpgradeServer->GetConnectError(); }

orvanedesk::UpgradeServerInfo CUpgradeServerDelegate::GetInfo() { return m_pUpgradeServer->GetInfo(); }

// Task must be named by the caller, while List is deduced from the argument. The definition can
// stay in this file because the methods that use it are below.
template <class Task, class List>
bool CUpgradeServerDelegate::PostListTask(const List& vecList) {
    // With nothrow, a failed allocation of the task object gives null and so a false result, not
    // an exception that crosses into the host.
    Task* pTask = new (std::nothrow) Task(m_pUpgradeServer, vecList);
    if (pTask == nullptr) {
        return false;
    }
    return Corvel::CSingleton<CPluginWorkThread>::Instance().PostTask(pTask);
}

bool CUpgradeServerDelegate::AddDevices(const std::vector<orvanedesk::AddDeviceParam>& vecDevices) {
    return PostListTask<details::CAddDevicesTask>(vecDevices);
}

bool CUpgradeServerDelegate::DelDevices(const std::vector<std::string>& vecDeviceGUIDs) {
    return PostListTask<details::CDelDevicesTask>(vecDeviceGUIDs);
}

bool CUpgradeServerDelegate::UpgradeDevices(const std::vector<orvanedesk::DevUpdateParam>& vecUpdates) {
    return PostListTask<details::CUpgradeDevicesTask>(vecUpdates);
}

bool CUpgradeServerDelegate::AddObserver(orvanedesk::IAbstractUpgradeServerObserver* pObserver) {
    return m_pUpgradeServer->AddObserver(pObserver);
}

bool CUpgradeServerDelegate::RemoveObserver(orvanedesk::IAbstractUpgradeServerObserver* pObserver) {
    return m_pUpgradeServer->RemoveObserver(pObserver);
}

bool CUpgradeServerDelegate::RemoveObserverSync(orvanedesk::IAbstractUpgradeServerObserver* pObserver) {
    return m_pUpgradeServer->RemoveObserverSync(pObserver);
}

std::string CUpgradeServerDelegate::GetPluginName() { return "Tamber"; }

}  // namespace Tamber
