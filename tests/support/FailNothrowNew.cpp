#include "support/FailNothrowNew.h"

#include <new>

namespace {
// Plain values, so that no thread needs its thread-local storage set up to allocate.
thread_local std::size_t t_uFailSize = 0;
thread_local bool t_bFailed = false;
}  // namespace

// Replaces the program's nothrow form; the throwing form underneath stays the library's (or
// a sanitizer's), so every object is still freed by the operator delete that matches it.
void* operator new(std::size_t uSize, const std::nothrow_t&) noexcept {
    if (t_uFailSize != 0 && uSize == t_uFailSize) {
        t_uFailSize = 0;
        t_bFailed = true;
        return nullptr;
    }
    try {
        return ::operator new(uSize);
    } catch (...) {
        return nullptr;
    }
}

namespace TamberTest {

CFailNothrowNew::CFailNothrowNew(std::size_t uSize) {
    t_uFailSize = uSize;
    t_bFailed = false;
}

CFailNothrowNew::~CFailNothrowNew() { t_uFailSize = 0; }

bool CFailNothrowNew::Failed() const { return t_bFailed; }

}  // namespace TamberTest
