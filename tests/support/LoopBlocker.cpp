/*
 * Posts a task that parks the loop's thread on a condition variable until Open() is called.
 * Constructor and task meet through a shared State: bEntered tells that the loop is held, bOpen
 * lets it go.
 */
#include "support/LoopBlocker.h"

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
        // Waiting releases the mutex, which lets the constructor see bEntered and Open() set
        // bOpen. The flag also covers an Open() that came first.
        m_pState->cv.wait(lock, [&] { return m_pState->bOpen; });
    }

private:
    std::shared_ptr<CLoopBlocker::State> m_pState;
};
}  // namespace

CLoopBlocker::CLoopBlocker() : CLoopBlocker(Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance()) {}

CLoopBlocker::CLoopBlocker(Corvel::CMessageLoopBase& loop) : m_pState(std::make_shared<State>()) {
    if (!loop.PostTask(new CBlockTask(m_pState))) {
        return;  // not running: nothing to block
    }
    std::unique_lock<std::mutex> lock(m_pState->mutex);
    // Bounded, so a loop busy elsewhere cannot hang the test here.
    m_pState->cv.wait_for(lock, kDefaultTimeout, [&] { return m_pState->bEntered; });
}

CLoopBlocker::~CLoopBlocker() { Open(); }

void CLoopBlocker::Open() {
    std::lock_guard<std::mutex> lock(m_pState->mutex);
    m_pState->bOpen = true;
    m_pState->cv.notify_all();
}

}  // namespace TamberTest
