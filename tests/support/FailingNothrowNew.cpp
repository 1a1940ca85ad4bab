#include "support/FailingNothrowNew.h"

#include <cstddef>
#include <new>

namespace TamberTest {

namespace {

// Per thread, so that other threads' allocations neither fail nor count. -1: not armed.
thread_local int t_iSkipsLeft = -1;
thread_local bool t_bFailed = false;

}  // namespace

CFailingNothrowNew::CFailingNothrowNew(unsigned uSkipped) {
    t_iSkipsLeft = static_cast<int>(uSkipped);
    t_bFailed = false;
}

CFailingNothrowNew::~CFailingNothrowNew() {
    t_iSkipsLeft = -1;
    t_bFailed = false;
}

bool CFailingNothrowNew::Failed() const { return t_bFailed; }

}  // namespace TamberTest

void* operator new(std::size_t uSize, const std::nothrow_t&) noexcept {
    using TamberTest::t_iSkipsLeft;
    if (t_iSkipsLeft == 0) {
        t_iSkipsLeft = -1;
        TamberTest::t_bFailed = true;
        return nullptr;
    }
    if (t_iSkipsLeft > 0) {
        --t_iSkipsLeft;
    }
    // The ordinary form, so that the ordinary delete matches it (also under the sanitizers).
    try {
        return ::operator new(uSize);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
