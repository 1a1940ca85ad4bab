/*
 * Keeps one error code per thread, so a failure on one thread cannot overwrite the code another is
 * about to read.
 */
#include "LastError.h"

#include "skeinway/NetUtils.h"

namespace skeinway {
namespace detail {
namespace {
thread_local int32_t t_iLastError = NET_ERR_NONE;
}

void SetLastError(int32_t iCode) { t_iLastError = iCode; }

int32_t GetLastError() { return t_iLastError; }

}  // namespace detail
}  // namespace skeinway

extern "C" int32_t NET_UTILS_GetLastError(void) { return skeinway::detail::GetLastError(); }
