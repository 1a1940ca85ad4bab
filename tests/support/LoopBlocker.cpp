/*
 * Parks a message loop inside one posted task until it is opened. The constructor returns once the
 * loop's thread has set bEntered, and the task then sleeps until Open() sets bOpen. Both flags
 * live in one shared State under its mutex, so a notification sent before the other side waits is
 * not lost.
 */
#include "support/LoopBlocker.h"

#include <gtest/gtest.h>

#include "corvel/MessageLoopForNotify.h"
#include "support/Wait.h"

namespace TamberTest {

namespace {
class CBlockTask : public Corvel::CTask {
public:
    explicit CBlockTask(std::shared_ptr<CLoopBlocker::State> pState) : m_pState(std::move(pState)) {}
    void Run() override {
        std::unique_lock<std::mutex> lock(m_pState->mutex);
        m_pState->bEntered = true;
        m_pState->cv.notify_all();
        // Waiting releases the mutex, which lets the constructor see bEntered and Open() take the
        // lock while the loop is held.
        m_pState->cv.wait(lock, [&] { return m_pState->bOpen; });
    }

private:
    std::shared_ptr<CLoopBlocker::State> m_pState;
};
}  // namespace

CLoopBlocker::CLoopBlocker() : CLoopBlocker(Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance()) {}

CLoopBlocker::CLoopBlocker(Corvel::CMessageLoopBase& loop) : m_pState(std::make_shared<State>()) {
    // A loop that is not held would let the work the test queues behind it run at once.
    if (!loop.PostTask(new CBlockTask(m_pState))) {
        ADD_FAILURE() << "CLoopBlocker: the loop is not running";
        return;
    }
    std::unique_lock<std::mutex> lock(m_pState->mutex);
    if (!m_pState->cv.wait_for(lock, kDefaultTimeout, [&] { return m_pState->bEntered; })) {
        ADD_FAILURE() << "CLoopBlocker: the loop did not reach the blocking task in time";
    }
}

CLoopBlocker::~CLoopBlocker() { Open(); }

void CLoopBlocker::Open() {
    std::lock_guard<std::mutex> lock(m_pState->mutex);
    m_pState->bOpen = true;
    m_pState->cv.notify_all();
}

}  // namespace TamberTest
