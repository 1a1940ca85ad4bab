#pragma once

// Collects the logger's lines while it lives (one capture at a time per process):
//
//   TamberTest::CLogCapture logs;
//   ... code that logs ...
//   EXPECT_TRUE(logs.Contains(Corvel::details::CLog::kError, "mrb", "connect failed"));
//   EXPECT_TRUE(logs.WaitFor(Corvel::details::CLog::kInfo, "mrb", "closed"));  // from another thread
//
// Lines may come from any thread; every member is thread-safe.

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "corvel/Log.h"

namespace TamberTest {

class CLogCapture {
public:
    using Line = Corvel::details::CLog::Line;
    using Level = Corvel::details::CLog::Level;

    CLogCapture();
    ~CLogCapture();
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    std::vector<Line> Lines() const;
    void Clear();

    // A line of that level and module whose text contains strText (an empty strText matches all).
    bool Contains(Level eLevel, const std::string& strModule, const std::string& strText = "") const;
    size_t Count(Level eLevel, const std::string& strModule, const std::string& strText = "") const;
    // Waits until Contains() answers true; false on time-out.
    bool WaitFor(Level eLevel, const std::string& strModule, const std::string& strText = "",
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

private:
    mutable std::mutex m_mutex;
    std::vector<Line> m_vecLines;
};

}  // namespace TamberTest
