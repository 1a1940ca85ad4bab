#pragma once

// Waiting helpers for threaded tests (never sleep to synchronise: wait on the condition).
//
//   ASSERT_TRUE(TamberTest::WaitUntil([&] { return server.IsConnected(); }));
//   ASSERT_TRUE(TamberTest::DrainNotifyLoop());  // everything posted to the loop so far has run

#include <chrono>
#include <functional>

namespace TamberTest {

// Generous, since the suite also runs under ThreadSanitizer and AddressSanitizer.
constexpr std::chrono::milliseconds kDefaultTimeout = std::chrono::seconds(20);

// Polls the predicate until it answers true; false when the time-out passes first.
bool WaitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout = kDefaultTimeout);

// Waits until the notification loop has run every task posted to it before this call.
// False on time-out or when the loop is not running.
bool DrainNotifyLoop(std::chrono::milliseconds timeout = kDefaultTimeout);

}  // namespace TamberTest
