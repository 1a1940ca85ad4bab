#include "support/RunOnLoop.h"

#include <future>
#include <memory>

#include "corvel/Task.h"

namespace TamberTest {

namespace {

// Shares its promise with the waiter, which may have given up by the time it runs.
class CFunctionTask : public Corvel::CTask {
public:
    CFunctionTask(std::function<void()> fn, std::shared_ptr<std::promise<void>> pDone)
        : m_fn(std::move(fn)), m_pDone(std::move(pDone)) {}
    void Run() override {
        m_fn();
        m_pDone->set_value();
    }

private:
    std::function<void()> m_fn;
    std::shared_ptr<std::promise<void>> m_pDone;
};

}  // namespace

bool RunOnLoop(Corvel::CMessageLoopBase& loop, std::function<void()> fn, std::chrono::milliseconds timeout) {
    auto pDone = std::make_shared<std::promise<void>>();
    std::future<void> done = pDone->get_future();
    return loop.PostTask(new CFunctionTask(std::move(fn), std::move(pDone))) &&
           done.wait_for(timeout) == std::future_status::ready;
}

}  // namespace TamberTest
