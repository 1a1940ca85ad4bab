#pragma once

#include <cstdint>

namespace Tamber {
namespace RandomSource {

// Fills pbyOut with iLength bytes of libcrypto's random generator; false when it fails.
bool Fill(unsigned char* pbyOut, int32_t iLength);

// Tests stand in a generator of their own, to see what a failing one does to its callers; null
// puts libcrypto's back.
using FillFunction = bool (*)(unsigned char* pbyOut, int32_t iLength);
void SetForTesting(FillFunction pfnFill);

}  // namespace RandomSource
}  // namespace Tamber
