/*
 * Lets threads use a target through weak references and lets its owner cut them off. Owner and
 * references share one CFlag; a CScopedUse registers the current thread in it for as long as the
 * use lasts, and Invalidate clears the flag and then waits for the uses of other threads to end.
 */
#include "corvel/WeakReference.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Corvel {
namespace details {

// The validity flag shared by an owner and its references, with the threads that are using
// the target at this moment.
class CWeakReference::CFlag {
public:
    // Only a snapshot; a use that must hold off Invalidate goes through BeginUse.
    bool IsValid() const { return m_bValid.load(std::memory_order_acquire); }

    // Check and registration happen under the lock that Invalidate takes, so a use is either seen
    // and waited for or refused.
    bool BeginUse() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bValid.load(std::memory_order_relaxed)) {
            return false;
        }
        m_vecUsers.push_back(std::this_thread::get_id());
        return true;
    }

    // Must run on the thread that called BeginUse, as its id finds the entry. One entry goes per
    // call, so an outer use stays registered when a nested one ends.
    void EndUse() const {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = std::find(m_vecUsers.begin(), m_vecUsers.end(), std::this_thread::get_id());
            if (it != m_vecUsers.end()) {
                m_vecUsers.erase(it);
            }
        }
        m_cvUsers.notify_all();
    }

    void Invalidate() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_bValid.store(false, std::memory_order_release);
        const std::thread::id self = std::this_thread::get_id();
        // The caller's own uses are ignored, as waiting for them would never end. With users A, A
        // and B, a call from A waits only for B.
        m_cvUsers.wait(lock, [&] {
            return std::all_of(m_vecUsers.begin(), m_vecUsers.end(),
                               [&](const std::thread::id& user) { return user == self; });
        });
    }

private:
    std::atomic<bool> m_bValid{true};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cvUsers;
    mutable std::vector<std::thread::id> m_vecUsers;
};

CWeakReference::CScopedUse::CScopedUse(const CWeakReference& ref)
    : m_pFlag(ref.m_pFlag), m_bValid(m_pFlag != nullptr && m_pFlag->BeginUse()) {}

CWeakReference::CScopedUse::~CScopedUse() {
    if (m_bValid) {
        m_pFlag->EndUse();
    }
}

CWeakReference::CWeakReference() {}

CWeakReference::CWeakReference(std::shared_ptr<const CFlag> pFlag) : m_pFlag(std::move(pFlag)) {}

CWeakReference::CWeakReference(const CWeakReference& other) = default;

CWeakReference& CWeakReference::operator=(const CWeakReference& other) = default;

CWeakReference::~CWeakReference() {}

bool CWeakReference::IsValid() const { return m_pFlag != nullptr && m_pFlag->IsValid(); }

CWeakReferenceOwner::CWeakReferenceOwner() : m_pFlag(std::make_shared<CWeakReference::CFlag>()) {}

CWeakReferenceOwner::~CWeakReferenceOwner() {}

CWeakReference CWeakReferenceOwner::GetRef() const { return CWeakReference(m_pFlag); }

// The owner's own pointer counts as one.
bool CWeakReferenceOwner::HasRefs() const { return m_pFlag.use_count() > 1; }

void CWeakReferenceOwner::Invalidate() { m_pFlag->Invalidate(); }

CWeakPtrBase::CWeakPtrBase() {}

CWeakPtrBase::CWeakPtrBase(const CWeakReference& ref) : m_ref(ref) {}

CWeakPtrBase::CWeakPtrBase(const CWeakPtrBase& other) = default;

CWeakPtrBase& CWeakPtrBase::operator=(const CWeakPtrBase& other) = default;

CWeakPtrBase::~CWeakPtrBase() {}

}  // namespace details
}  // namespace Corvel
