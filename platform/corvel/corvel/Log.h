#pragma once

#include <functional>
#include <log4cxx/spi/location/locationinfo.h>
#include <string>

#include "corvel/CorvelExport.h"
#include "corvel/Singleton.h"

namespace Corvel {
namespace details {

// The host's logger. Lines go to "<data folder>/log/corvel.log" through log4cxx, and to
// standard error when CORVEL_LOG_STDERR=1; CORVEL_LOG_OFF=1 sends them nowhere.
class CORVEL_API CLog {
public:
    enum Level { kInfo, kWarn, kError, kFatal };

    struct Line {
        Level eLevel;
        std::string strModule;
        std::string strText;
    };
    using Capture = std::function<void(const Line&)>;

    CLog();
    ~CLog();
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    void Info(const char* pszModule, const char* pszMessage, const log4cxx::spi::LocationInfo& location);
    void Warn(const char* pszModule, const char* pszMessage, const log4cxx::spi::LocationInfo& location);
    void Error(const char* pszModule, const char* pszMessage, const log4cxx::spi::LocationInfo& location);
    void Fatal(const char* pszModule, const char* pszMessage, const log4cxx::spi::LocationInfo& location);

    // Tests: every line is also handed to the capture (from the logging thread) until reset;
    // ResetCapture waits for a line being handed over. A capture must not log itself.
    void SetCapture(Capture capture);
    void ResetCapture();

    // Closes the log file and standard-error output; later lines reach only a capture.
    // The singleton does this at the process's exit.
    void CloseOutput();

private:
    void Write(Level eLevel, const char* pszModule, const char* pszMessage,
               const log4cxx::spi::LocationInfo& location);

    struct Impl;
    Impl* m_pImpl;
};

}  // namespace details

template <>
CORVEL_API details::CLog& CSingleton<details::CLog>::Instance();

}  // namespace Corvel
