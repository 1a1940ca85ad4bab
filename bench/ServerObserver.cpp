/*
 * Counts notifications by type in atomics that Count polls without a lock, while WaitForCount
 * sleeps until an update wakes it.
 */
#include "ServerObserver.h"

#include <chrono>

namespace TamberBench {

void CServerObserver::UpdateUpgradeServerState(const Param& stParam) {
    if (stParam.iType < 0 || stParam.iType >= kTypes) {
        return;
    }
    {
        // Held although the counter is atomic: otherwise an update could fall between a waiter's
        // test and its sleep, and its wake-up would be lost.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_anCounts[stParam.iType].fetch_add(1, std::memory_order_release);
    }
    m_cv.notify_all();
}

uint64_t CServerObserver::Count(int32_t iType) const {
    return iType >= 0 && iType < kTypes ? m_anCounts[iType].load(std::memory_order_acquire) : 0;
}

bool CServerObserver::WaitForCount(int32_t iType, uint64_t nCount) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::seconds(30), [&] { return Count(iType) >= nCount; });
}

}  // namespace TamberBench
