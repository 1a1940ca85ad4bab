#pragma once

#include "corvel/Task.h"
#include "foundation/ScopedRefPtr.h"
#include "logical/Entity.h"

namespace Tamber {

// Holds a deleted entity on the notification loop until its own reference is the last one,
// so that the entity is destroyed there. Making the task marks the entity as no longer alive.
class CDestroyEntityTask : public Corvel::CDelayTask {
public:
    explicit CDestroyEntityTask(const Corvel::CScopedRefPtr<CEntity>& pEntity);
    ~CDestroyEntityTask() override;

    void Run() override;

private:
    Corvel::CScopedRefPtr<CEntity> m_pEntity;
};

}  // namespace Tamber
