/*
 * Invalidates the entity on construction; Run then ends the delay once no other reference is left,
 * or at once for null.
 */
#include "logical/DestroyEntityTask.h"

namespace Tamber {

CDestroyEntityTask::CDestroyEntityTask(const Corvel::CScopedRefPtr<CEntity>& pEntity) : m_pEntity(pEntity) {
    if (m_pEntity) {
        m_pEntity->Invalidate();
    }
}

CDestroyEntityTask::~CDestroyEntityTask() {}

void CDestroyEntityTask::Run() {
    if (!m_pEntity || m_pEntity->HasOneRef()) {
        SetStillDelay(false);
    }
}

}  // namespace Tamber
