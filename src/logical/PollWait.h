#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace Tamber {

// The polls of a wait that events can end early: the device lists' wait for a key agreement.
namespace PollWait {

// One poll, with lock held on cvWake's mutex: waits until woken() holds or iMs have passed;
// returns woken(). Whoever changes what woken() reads does so under that mutex and then
// notifies cvWake.
bool WaitPoll(std::condition_variable& cvWake, std::unique_lock<std::mutex>& lock, int iMs,
              const std::function<bool()>& woken);

// Tests: every poll hands its length to the hook and waits for what the hook returns instead
// (0: not at all, so the test drives the polls; longer: only a wake ends the poll in time).
// An empty hook restores real time.
using Hook = std::function<int(int iMs)>;
void SetHook(Hook hook);

}  // namespace PollWait
}  // namespace Tamber
