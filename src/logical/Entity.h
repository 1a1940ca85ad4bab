#pragma once

#include <atomic>
#include <string>

#include "foundation/DefaultRefCountedThreadSafeTraits.h"
#include "foundation/RefCountedThreadSafe.h"

namespace Tamber {

// The counted base of engine objects: an alive flag, cleared once the manager has deleted
// the entity (every task that carries one checks it first), and the GUID.
class CEntity : public Corvel::CRefCountedThreadSafe<CEntity, Corvel::DefaultRefCountedThreadSafeTraits<CEntity>> {
public:
    explicit CEntity(const std::string& strGUID);
    virtual ~CEntity();

    virtual void Invalidate();

    std::string GetGUID() const { return m_strGUID; }
    bool IsAlive() const { return m_bAlive.load(std::memory_order_acquire); }

private:
    // Written by the deleting thread, read by every thread.
    std::atomic<bool> m_bAlive;
    const std::string m_strGUID;
};

}  // namespace Tamber
