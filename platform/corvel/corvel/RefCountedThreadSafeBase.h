#pragma once

#include <atomic>
#include <cstdint>

#include "corvel/CorvelExport.h"

namespace Corvel {
namespace details {

class CORVEL_API CRefCountedThreadSafeBase {
public:
    bool HasOneRef() const;
    void AddRef() const;
    // True when the count reached zero.
    bool Release() const;

protected:
    CRefCountedThreadSafeBase();
    ~CRefCountedThreadSafeBase();

private:
    mutable std::atomic<int32_t> m_iRefCount;
};

}  // namespace details
}  // namespace Corvel
