#pragma once

#include <cstdint>

#include "corvel/CorvelExport.h"

namespace Corvel {
namespace Error {

struct ErrorCode {
    int32_t iModule = 0;
    int32_t iCode = 0;
};

inline bool operator==(const ErrorCode& a, const ErrorCode& b) {
    return a.iModule == b.iModule && a.iCode == b.iCode;
}
inline bool operator!=(const ErrorCode& a, const ErrorCode& b) { return !(a == b); }

// No error: what a thread's last error is until one is set.
inline constexpr ErrorCode kNoError = {0, 0};

// The last error of the calling thread; kNoError until one is set.
CORVEL_API void SetLastError(const ErrorCode& stError);
CORVEL_API ErrorCode GetLastError();

}  // namespace Error
}  // namespace Corvel
