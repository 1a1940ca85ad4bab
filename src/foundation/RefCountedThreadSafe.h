#pragma once

#include "corvel/RefCountedThreadSafeBase.h"
#include "foundation/DefaultRefCountedThreadSafeTraits.h"

namespace Corvel {

// Base of a class whose objects several threads hold at once through CScopedRefPtr. A new
// object has the count 0; the release that brings it back to 0 deletes it, on the releasing
// thread.
template <class T, class Traits = DefaultRefCountedThreadSafeTraits<T>>
class CRefCountedThreadSafe : public details::CRefCountedThreadSafeBase {
public:
    CRefCountedThreadSafe() {}
    CRefCountedThreadSafe(const CRefCountedThreadSafe&) = delete;
    CRefCountedThreadSafe& operator=(const CRefCountedThreadSafe&) = delete;

    void AddRef() const { details::CRefCountedThreadSafeBase::AddRef(); }

    void Release() const {
        if (details::CRefCountedThreadSafeBase::Release()) {
            Traits::Destruct(static_cast<const T*>(this));
        }
    }

protected:
    ~CRefCountedThreadSafe() {}
};

}  // namespace Corvel
