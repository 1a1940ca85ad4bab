#pragma once

#include <string>

namespace TamberBench {

// Plays the host's part around the benchmarks: a data folder of the process's own (the log file
// goes there, as the host's logger writes it), the notification loop and the plug-in work
// thread.
class CBenchEnvironment {
public:
    CBenchEnvironment();
    ~CBenchEnvironment();
    CBenchEnvironment(const CBenchEnvironment&) = delete;
    CBenchEnvironment& operator=(const CBenchEnvironment&) = delete;

    bool IsReady() const { return m_bReady; }

private:
    std::string m_strDataDir;
    bool m_bReady = false;
};

}  // namespace TamberBench
