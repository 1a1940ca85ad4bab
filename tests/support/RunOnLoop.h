#pragma once

// Runs a piece of a test on a message loop's thread and waits for it, as the engine's own
// callers reach that thread:
//
//   ASSERT_TRUE(TamberTest::RunOnLoop(WorkThread(), [&] { server.AddDevices(vecDevices); }));

#include <chrono>
#include <functional>

#include "corvel/MessageLoopBase.h"
#include "support/Wait.h"

namespace TamberTest {

// False when the loop is not running or fn has not returned within the time-out.
bool RunOnLoop(Corvel::CMessageLoopBase& loop, std::function<void()> fn,
               std::chrono::milliseconds timeout = kDefaultTimeout);

}  // namespace TamberTest
