#pragma once

#include <cstdint>

namespace skeinway {
namespace detail {

// The calling thread's code of its last failed call (a NET_ERROR_CODE).
void SetLastError(int32_t iCode);
int32_t GetLastError();

}  // namespace detail
}  // namespace skeinway
