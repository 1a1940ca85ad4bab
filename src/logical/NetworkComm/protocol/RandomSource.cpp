#include "logical/NetworkComm/protocol/RandomSource.h"

#include <atomic>
#include <openssl/rand.h>

namespace Tamber {
namespace RandomSource {

namespace {

std::atomic<FillFunction> g_pfnFill{nullptr};

}  // namespace

bool Fill(unsigned char* pbyOut, int32_t iLength) {
    const FillFunction pfnFill = g_pfnFill.load(std::memory_order_acquire);
    if (pfnFill != nullptr) {
        return pfnFill(pbyOut, iLength);
    }
    return RAND_bytes(pbyOut, iLength) == 1;
}

void SetForTesting(FillFunction pfnFill) { g_pfnFill.store(pfnFill, std::memory_order_release); }

}  // namespace RandomSource
}  // namespace Tamber
