/*
 * Runs posted functions one at a time, in posting order, on a single thread that sleeps while the
 * queue is empty.
 */
#include "PlainLoop.h"

#include <utility>

namespace TamberBench {

CPlainLoop::CPlainLoop() : m_thread([this] { Run(); }) {}

CPlainLoop::~CPlainLoop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
    }
    m_cv.notify_one();
    m_thread.join();
}

void CPlainLoop::Post(std::function<void()> fnTask) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(fnTask));
    }
    m_cv.notify_one();
}

void CPlainLoop::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [this] { return m_bStopping || !m_queue.empty(); });
        // Stopping comes before waiting work: functions still queued are dropped without being
        // run.
        if (m_bStopping) {
            return;
        }
        std::function<void()> fnTask = std::move(m_queue.front());
        m_queue.pop_front();
        // The function runs unlocked, so that it may itself call Post, which takes the same mutex.
        lock.unlock();
        fnTask();
        lock.lock();
    }
}

}  // namespace TamberBench
