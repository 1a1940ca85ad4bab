#pragma once

// Holds a message loop inside one task until opened, so that a test can queue work behind it
// and change the world (destroy an owner, remove an observer) before any of that work runs:
//
//   {
//       TamberTest::CLoopBlocker blocker;     // the notification loop by default
//       source.AsyncNotifyObservers(event);   // queued behind the blocker
//       delete pOwner;
//   }                                         // opened here; then DrainNotifyLoop()

#include <condition_variable>
#include <memory>
#include <mutex>

#include "corvel/MessageLoopBase.h"

namespace TamberTest {

class CLoopBlocker {
public:
    // Returns once the loop is inside the blocking task; fails the running GoogleTest test
    // when the loop is not running or does not get there in time.
    CLoopBlocker();
    explicit CLoopBlocker(Corvel::CMessageLoopBase& loop);
    ~CLoopBlocker();
    CLoopBlocker(const CLoopBlocker&) = delete;
    CLoopBlocker& operator=(const CLoopBlocker&) = delete;

    void Open();

    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        bool bEntered = false;
        bool bOpen = false;
    };

private:
    std::shared_ptr<State> m_pState;  // shared with the task, which may outlive a stopped loop
};

}  // namespace TamberTest
