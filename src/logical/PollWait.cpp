#include "logical/PollWait.h"

#include <chrono>
#include <utility>

namespace Tamber {
namespace PollWait {

namespace {

// Held while the hook runs, so that SetHook returns only once no poll uses the old one.
std::mutex g_mutexHook;
Hook g_hook;

int WaitMsOf(int iMs) {
    std::lock_guard<std::mutex> lock(g_mutexHook);
    return g_hook ? g_hook(iMs) : iMs;
}

}  // namespace

bool WaitPoll(std::condition_variable& cvWake, std::unique_lock<std::mutex>& lock, int iMs,
              const std::function<bool()>& woken) {
    const int iWaitMs = WaitMsOf(iMs);
    return cvWake.wait_for(lock, std::chrono::milliseconds(iWaitMs > 0 ? iWaitMs : 0), woken);
}

void SetHook(Hook hook) {
    std::lock_guard<std::mutex> lock(g_mutexHook);
    g_hook = std::move(hook);
}

}  // namespace PollWait
}  // namespace Tamber
