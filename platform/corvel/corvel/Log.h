#pragma once

#include <functional>
#include <log4cxx/spi/location/locationinfo.h>
#include <string>

#include "corvel/CorvelExport.h"
#include "corvel/Singleton.h"

namespace Corvel {
namespace details {

// The host's logger. Lines go to "<data folder>/log/corvel.log" through log4cxx's rolling file
// appender, and also to standard error when CORVEL_LOG_STDERR=1; CORVEL_LOG_OFF=1 sends them
// nowhere.
//
// The file rolls: a line that finds it at kMaxFileBytes or more first renames it to
// corvel.log.1 (corvel.log.1 to .2 and so on; what was corvel.log.5 is deleted), so no file
// passes the limit by more than one line and the folder holds at most kOldFiles + 1 files: a
// server that floods the log costs at most about 60 MiB of disk, while one file still keeps
// some 50,000 lines of about 200 bytes. CORVEL_LOG_MAX_BYTES=<bytes>, read when the logger is
// made, sets another limit (tests use a small one).
//
// When the log file cannot be opened (its folder cannot be made, or is not writable), lines go
// to standard error instead, after one Error line (module "corvel") naming the file and the
// reason.
//
// Every module and message text is escaped where the line is made, for the file, standard
// error and the capture alike, so that one call is always one line whatever a text from
// outside holds: "\n", "\r", "\t", "\\" for a backslash, "\xNN" for the other bytes below
// 0x20 and for 0x7F. The backslash is escaped too, so every backslash in a line starts an
// escape and a text cannot pass for an escaped one. All other bytes, those of UTF-8 and of
// other code pages' multibyte characters included, are written as they are.
class CORVEL_API CLog {
public:
    enum Level { kInfo, kWarn, kError, kFatal };

    static constexpr unsigned long long kMaxFileBytes = 10ull * 1024 * 1024;
    static constexpr int kOldFiles = 5;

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
