/*
 * Keeps a delayed task's repeat flag, atomic so that another thread can clear it; it starts true.
 */
#include "corvel/Task.h"

namespace Corvel {

CTask::~CTask() {}

CDelayTask::CDelayTask() : m_bStillDelay(true) {}

bool CDelayTask::IsStillDelay() const { return m_bStillDelay.load(std::memory_order_acquire); }

void CDelayTask::SetStillDelay(bool bStillDelay) { m_bStillDelay.store(bStillDelay, std::memory_order_release); }

}  // namespace Corvel
