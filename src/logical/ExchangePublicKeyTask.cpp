#include "logical/ExchangePublicKeyTask.h"

#include "foundation/ThreadCheck.h"
#include "logical/UpgradeServer.h"

namespace Tamber {
namespace details {

CExchangePublicKeyTask::CExchangePublicKeyTask(const Corvel::CScopedRefPtr<CUpgradeServer>& pUpgradeServer)
    : m_pUpgradeServer(pUpgradeServer) {}

CExchangePublicKeyTask::~CExchangePublicKeyTask() {}

void CExchangePublicKeyTask::Run() {
    TAMBER_DCHECK_ON_WORK_THREAD();
    if (m_pUpgradeServer && m_pUpgradeServer->IsAlive()) {
        m_pUpgradeServer->RequestExchangePublicKey();
    }
}

}  // namespace details
}  // namespace Tamber
