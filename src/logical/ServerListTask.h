#pragma once

#include <vector>

#include "corvel/Task.h"
#include "foundation/ScopedRefPtr.h"
#include "foundation/ThreadCheck.h"
#include "logical/UpgradeServer.h"

namespace Tamber {
namespace details {

// A device operation of one server on the work thread: holds the server and its own copy of
// the list, and does nothing once the server has been deleted.
template <class T, void (CUpgradeServer::*Operation)(const std::vector<T>&)>
class CServerListTask : public Corvel::CTask {
public:
    CServerListTask(const Corvel::CScopedRefPtr<CUpgradeServer>& pUpgradeServer, const std::vector<T>& vecParam)
        : m_pUpgradeServer(pUpgradeServer), m_vecParam(vecParam) {}
    ~CServerListTask() override {}

    void Run() override {
        TAMBER_DCHECK_ON_WORK_THREAD();
        if (m_pUpgradeServer && m_pUpgradeServer->IsAlive()) {
            (m_pUpgradeServer.get()->*Operation)(m_vecParam);
        }
    }

private:
    Corvel::CScopedRefPtr<CUpgradeServer> m_pUpgradeServer;
    std::vector<T> m_vecParam;
};

}  // namespace details
}  // namespace Tamber
