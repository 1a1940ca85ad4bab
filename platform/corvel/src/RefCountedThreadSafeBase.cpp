#include "corvel/RefCountedThreadSafeBase.h"

namespace Corvel {
namespace details {

CRefCountedThreadSafeBase::CRefCountedThreadSafeBase() : m_iRefCount(0) {}

CRefCountedThreadSafeBase::~CRefCountedThreadSafeBase() {}

bool CRefCountedThreadSafeBase::HasOneRef() const { return m_iRefCount.load(std::memory_order_acquire) == 1; }

void CRefCountedThreadSafeBase::AddRef() const { m_iRefCount.fetch_add(1, std::memory_order_relaxed); }

bool CRefCountedThreadSafeBase::Release() const {
    // acq_rel: the thread that deletes sees every write made by the other holders.
    return m_iRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

}  // namespace details
}  // namespace Corvel
