#pragma once

#include <memory>

#include "corvel/CorvelExport.h"

namespace Corvel {
namespace details {

// A reference to an owner's validity flag. A default-constructed reference is never valid.
class CORVEL_API CWeakReference {
public:
    class CFlag;

    // Holds the target safe while it is used: an Invalidate() on another thread waits until
    // every use begun before it has ended, so the owner's destruction cannot overlap a call.
    // An Invalidate() on the using thread itself (the target destroyed from inside its own
    // call) does not wait for that thread's uses; such a call must not touch the target after
    // destroying it.
    class CORVEL_API CScopedUse {
    public:
        explicit CScopedUse(const CWeakReference& ref);
        ~CScopedUse();
        CScopedUse(const CScopedUse&) = delete;
        CScopedUse& operator=(const CScopedUse&) = delete;

        // Whether the reference was valid when the use began.
        bool IsValid() const { return m_bValid; }

    private:
        std::shared_ptr<const CFlag> m_pFlag;
        bool m_bValid;
    };

    CWeakReference();
    explicit CWeakReference(std::shared_ptr<const CFlag> pFlag);
    CWeakReference(const CWeakReference& other);
    CWeakReference& operator=(const CWeakReference& other);
    ~CWeakReference();

    bool IsValid() const;

private:
    std::shared_ptr<const CFlag> m_pFlag;
};

// Hands out references to one flag. Once invalidated the owner stays invalid: references it
// hands out later never read valid either, so no call queued while its object is being
// destroyed can reach that object.
class CORVEL_API CWeakReferenceOwner {
public:
    CWeakReferenceOwner();
    ~CWeakReferenceOwner();
    CWeakReferenceOwner(const CWeakReferenceOwner&) = delete;
    CWeakReferenceOwner& operator=(const CWeakReferenceOwner&) = delete;

    CWeakReference GetRef() const;
    bool HasRefs() const;
    // Every reference handed out reads invalid from now on. Waits for the uses running on
    // other threads (CWeakReference::CScopedUse) to end.
    void Invalidate();

private:
    const std::shared_ptr<CWeakReference::CFlag> m_pFlag;
};

class CORVEL_API CWeakPtrBase {
public:
    CWeakPtrBase();
    explicit CWeakPtrBase(const CWeakReference& ref);
    CWeakPtrBase(const CWeakPtrBase& other);
    CWeakPtrBase& operator=(const CWeakPtrBase& other);
    ~CWeakPtrBase();

protected:
    CWeakReference m_ref;
};

}  // namespace details
}  // namespace Corvel
