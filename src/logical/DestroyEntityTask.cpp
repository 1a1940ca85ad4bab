/*
 * Invalidates an entity on construction and, when run on the notification loop, clears the
 * still-delay setting once nobody else holds the entity.
 */
#include "logical/DestroyEntityTask.h"

#include "foundation/ThreadCheck.h"

namespace Tamber {

CDestroyEntityTask::CDestroyEntityTask(const Corvel::CScopedRefPtr<CEntity>& pEntity) : m_pEntity(pEntity) {
    if (m_pEntity) {
        m_pEntity->Invalidate();
    }
}

CDestroyEntityTask::~CDestroyEntityTask() {}

void CDestroyEntityTask::Run() {
    TAMBER_DCHECK_ON_NOTIFY_LOOP();
    // The one reference left is m_pEntity itself.
    if (!m_pEntity || m_pEntity->HasOneRef()) {
        SetStillDelay(false);
    }
}

}  // namespace Tamber
