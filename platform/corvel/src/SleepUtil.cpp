/*
 * Sleeps for the requested time divided by a shared speed-up factor, which is 1 until set.
 */
#include "corvel/SleepUtil.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace Corvel {
namespace SleepUtil {

namespace {
std::atomic<int> g_iSpeedUp{1};
}

void SleepMs(int iMilliseconds) {
    if (iMilliseconds <= 0) {
        return;
    }
    // Counted in microseconds so that short sleeps survive the division: 5 ms at factor 10 gives
    // 500, not 0.
    std::this_thread::sleep_for(std::chrono::microseconds(
        static_cast<long long>(iMilliseconds) * 1000 / g_iSpeedUp.load(std::memory_order_relaxed)));
}

// Values below 1 become 1, so SleepMs cannot divide by zero.
void SetSpeedUp(int iDivisor) { g_iSpeedUp.store(iDivisor < 1 ? 1 : iDivisor, std::memory_order_relaxed); }

int GetSpeedUp() { return g_iSpeedUp.load(std::memory_order_relaxed); }

}  // namespace SleepUtil
}  // namespace Corvel
