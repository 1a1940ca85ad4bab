/*
 * Forwards each call to a shared core that runs the thread and keeps the queue. The core is built
 * with make_shared because its Start calls shared_from_this, which needs an owning shared_ptr.
 */
#include "corvel/MessageLoopBase.h"

#include "MessageLoopCore.h"

namespace Corvel {

constexpr int CMessageLoopBase::kDelayTaskIntervalMs;

CMessageLoopBase::CMessageLoopBase() : m_pCore(std::make_shared<details::CMessageLoopCore>(kDelayTaskIntervalMs)) {}

CMessageLoopBase::~CMessageLoopBase() { m_pCore->Stop(); }

bool CMessageLoopBase::PostTask(CTask* pTask) { return m_pCore->Post(pTask, nullptr); }

// Passed twice: once as the task to run and delete, once to ask whether it repeats.
bool CMessageLoopBase::PostDelayTask(CDelayTask* pTask) { return m_pCore->Post(pTask, pTask); }

bool CMessageLoopBase::Start() { return m_pCore->Start(); }

void CMessageLoopBase::Stop() { m_pCore->Stop(); }

bool CMessageLoopBase::IsRunning() const { return m_pCore->IsRunning(); }

bool CMessageLoopBase::IsCurrentThread() const { return m_pCore->IsCurrentThread(); }

bool CMessageLoopBase::WaitForIdle(int iTimeoutMs) { return m_pCore->WaitForIdle(iTimeoutMs); }

}  // namespace Corvel
