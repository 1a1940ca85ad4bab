#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "orvanedesk/IAbstractUpgradeServerObserver.h"

namespace TamberBench {

// A host observer of one upgrade server that counts the notifications of each type.
class CServerObserver : public orvanedesk::IAbstractUpgradeServerObserver {
public:
    static constexpr int32_t kTypes = 9;

    void UpdateUpgradeServerState(const Param& stParam) override;

    // Lock-free, for callers that spin on it.
    uint64_t Count(int32_t iType) const;
    // Waits until Count(iType) reaches nCount; false after 30 s.
    bool WaitForCount(int32_t iType, uint64_t nCount) const;

private:
    std::atomic<uint64_t> m_anCounts[kTypes] = {};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
};

}  // namespace TamberBench
