#pragma once

#include "corvel/Task.h"
#include "foundation/ScopedRefPtr.h"

namespace Tamber {

class CUpgradeServer;

namespace details {

// The key request of a server's new connection, run on the work thread. Holds the server so
// that it outlives the task.
class CExchangePublicKeyTask : public Corvel::CTask {
public:
    explicit CExchangePublicKeyTask(const Corvel::CScopedRefPtr<CUpgradeServer>& pUpgradeServer);
    ~CExchangePublicKeyTask() override;

    void Run() override;

private:
    Corvel::CScopedRefPtr<CUpgradeServer> m_pUpgradeServer;
};

}  // namespace details
}  // namespace Tamber
