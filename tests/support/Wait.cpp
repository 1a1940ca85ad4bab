/*
 * Polls a condition against a steady-clock deadline, or hands the wait to the notification loop
 * itself.
 */
#include "support/Wait.h"

#include <thread>

#include "corvel/MessageLoopForNotify.h"

namespace TamberTest {

bool WaitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (predicate()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // One last look, for a condition that came true between the check above and the
            // deadline.
            return predicate();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool DrainNotifyLoop(std::chrono::milliseconds timeout) {
    return Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance().WaitForIdle(
        static_cast<int>(timeout.count()));
}

}  // namespace TamberTest
