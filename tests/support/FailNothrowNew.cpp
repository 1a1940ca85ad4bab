#include "support/FailNothrowNew.h"

#include <new>

namespace {
// Per thread, so that other threads' allocations neither fail nor count; plain values, so that
// no thread needs its thread-local storage set up to allocate. 0 and -1: not armed.
thread_local std::size_t t_uFailSize = 0;
thread_local int t_iSkipsLeft = -1;
thread_local bool t_bFailed = false;

bool TakeFailure(std::size_t uSize) {
    if (t_uFailSize != 0 && uSize == t_uFailSize) {
        t_uFailSize = 0;
        return true;
    }
    if (t_iSkipsLeft == 0) {
        t_iSkipsLeft = -1;
        return true;
    }
    if (t_iSkipsLeft > 0) {
        --t_iSkipsLeft;
    }
    return false;
}
}  // namespace

// Replaces the program's nothrow form; the throwing form underneath stays the library's (or
// a sanitizer's), so every object is still freed by the operator delete that matches it.
void* operator new(std::size_t uSize, const std::nothrow_t&) noexcept {
    if (TakeFailure(uSize)) {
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

CFailNothrowNew::CFailNothrowNew(Size stSize) {
    t_uFailSize = stSize.uBytes;
    t_bFailed = false;
}

CFailNothrowNew::CFailNothrowNew(After stAfter) {
    t_iSkipsLeft = static_cast<int>(stAfter.uSkipped);
    t_bFailed = false;
}

CFailNothrowNew::~CFailNothrowNew() {
    t_uFailSize = 0;
    t_iSkipsLeft = -1;
}

bool CFailNothrowNew::Failed() const { return t_bFailed; }

}  // namespace TamberTest
