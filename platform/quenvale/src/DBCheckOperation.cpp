/*
 * Forwards Exec to the owned check and maps its bool to a Result, where true becomes 0.
 */
#include "quenvale/DBCheckOperation.h"

namespace Quenvale {

CDBCheckOperation::CDBCheckOperation(CBaseDBCheckImpl* pCheckImpl) : m_pCheckImpl(pCheckImpl) {}

CDBCheckOperation::~CDBCheckOperation() = default;

int CDBCheckOperation::Exec() {
    if (!m_pCheckImpl) {
        return kFailure;
    }
    return m_pCheckImpl->CheckDB() ? kSuccess : kFailure;
}

}  // namespace Quenvale
