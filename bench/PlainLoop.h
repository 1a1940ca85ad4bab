#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace TamberBench {

// The baseline of the notification hops: the least a message loop needs, one thread running
// posted functions in order from a queue under a mutex and a condition variable.
class CPlainLoop {
public:
    CPlainLoop();
    ~CPlainLoop();
    CPlainLoop(const CPlainLoop&) = delete;
    CPlainLoop& operator=(const CPlainLoop&) = delete;

    void Post(std::function<void()> fnTask);

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_queue;
    bool m_bStopping = false;
    std::thread m_thread;
};

}  // namespace TamberBench
