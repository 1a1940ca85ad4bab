#include "corvel/Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <log4cxx/helpers/pool.h>
#include <log4cxx/hierarchy.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>
#include <log4cxx/rolling/rollingfileappender.h>
#include <mutex>
#include <shared_mutex>
#include <sys/stat.h>
#include <system_error>
#include <type_traits>
#include <unistd.h>
#include <vector>

#include "LogEscape.h"
#include "LogStandardError.h"
#include "corvel/FileUtil.h"

namespace Corvel {
namespace details {

// Lines are handed to log4cxx as its own text type, so that it does not re-encode them.
static_assert(std::is_same<log4cxx::LogString, std::string>::value, "log4cxx must hold its texts as UTF-8 bytes");

namespace {

constexpr const char* kPattern = "%d{yyyy-MM-dd HH:mm:ss.SSS} [%t] %-5p %c - %m (%F:%L %M)%n";
constexpr const char* kMaxBytesEnv = "CORVEL_LOG_MAX_BYTES";

bool EnvIsOne(const char* pszName) {
    const char* pszValue = std::getenv(pszName);
    return pszValue != nullptr && std::strcmp(pszValue, "1") == 0;
}

size_t MaxFileBytes() {
    const char* pszValue = std::getenv(kMaxBytesEnv);
    if (pszValue != nullptr && pszValue[0] != '\0') {
        char* pszEnd = nullptr;
        const unsigned long long ullValue = std::strtoull(pszValue, &pszEnd, 10);
        if (*pszEnd == '\0' && ullValue > 0) {
            return static_cast<size_t>(ullValue);
        }
    }
    return static_cast<size_t>(CLog::kMaxFileBytes);
}

// mkdir -p; 0, or the error of the step that failed.
int MakeDirs(const std::string& strDir) {
    for (std::string::size_type nAt = 1; nAt != std::string::npos;) {
        nAt = strDir.find('/', nAt + 1);
        const std::string strPart = strDir.substr(0, nAt);
        if (::mkdir(strPart.c_str(), 0755) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    struct stat st;
    if (::stat(strDir.c_str(), &st) != 0) {
        return errno;
    }
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// 0 when the file can be opened for appending (its folder made first), or the error; tried
// here because log4cxx would only print its own complaint and drop the lines.
int OpenForAppend(const std::string& strDir, const std::string& strPath) {
    if (const int iError = MakeDirs(strDir)) {
        return iError;
    }
    const int fd = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    return 0;
}

// log4cxx 1.0 frees a rolling appender's window policy with the size of its base part
// (AddressSanitizer reports new-delete-type-mismatch), so a rolling appender is never freed:
// it is kept here, closed with the logger's output, for the rest of the process.
void KeepForTheProcess(const log4cxx::AppenderPtr& pAppender) {
    static std::mutex* const s_pMutex = new std::mutex;
    static std::vector<log4cxx::AppenderPtr>* const s_pKept = new std::vector<log4cxx::AppenderPtr>;
    std::lock_guard<std::mutex> lock(*s_pMutex);
    s_pKept->push_back(pAppender);
}

log4cxx::LevelPtr ToLevel(CLog::Level eLevel) {
    return eLevel == CLog::kInfo    ? log4cxx::Level::getInfo()
           : eLevel == CLog::kWarn  ? log4cxx::Level::getWarn()
           : eLevel == CLog::kError ? log4cxx::Level::getError()
                                    : log4cxx::Level::getFatal();
}

}  // namespace

struct CLog::Impl {
    // A hierarchy of our own, so that nothing else in the process that configures log4cxx
    // changes where these lines go.
    log4cxx::HierarchyPtr pHierarchy;
    bool bOutput = false;
    std::shared_mutex outputMutex;  // shared by writers, exclusive for shut-down

    std::shared_mutex captureMutex;  // shared while a line is handed over, exclusive to change
    Capture capture;

    // Sets up the output; gives the line that says why the file is not written, if it is not.
    std::string Configure() {
        if (EnvIsOne("CORVEL_LOG_OFF")) {
            return std::string();
        }
        std::string strFileFailure;
        try {
            pHierarchy = log4cxx::Hierarchy::create();
            log4cxx::LoggerPtr pRoot = pHierarchy->getRootLogger();
            auto pLayout = std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR(kPattern));
            const std::string strDir = Corvel::FileUtil::GetCurExeDirUtf8() + "log";
            const std::string strPath = strDir + "/corvel.log";
            const int iFileError = OpenForAppend(strDir, strPath);
            if (iFileError == 0) {
                auto pFile = std::make_shared<log4cxx::rolling::RollingFileAppender>();
                KeepForTheProcess(pFile);
                pFile->setLayout(pLayout);
                pFile->setFile(strPath);
                pFile->setAppend(true);
                // Passes the texts' bytes unchanged; any other would re-encode them.
                pFile->setEncoding(LOG4CXX_STR("UTF-8"));
                pFile->setMaximumFileSize(MaxFileBytes());
                pFile->setMaxBackupIndex(kOldFiles);
                log4cxx::helpers::Pool pool;
                pFile->activateOptions(pool);
                pRoot->addAppender(pFile);
            } else {
                strFileFailure = "cannot write the log file \"" + strPath +
                                 "\": " + std::generic_category().message(iFileError) +
                                 "; log lines go to standard error";
            }
            if (iFileError != 0 || EnvIsOne("CORVEL_LOG_STDERR")) {
                pRoot->addAppender(MakeStandardErrorAppender(pLayout));
            }
            pHierarchy->setConfigured(true);
            // Made now, so that they outlive a close of the output at exit.
            for (const Level eLevel : {kInfo, kWarn, kError, kFatal}) {
                ToLevel(eLevel);
            }
            bOutput = true;
        } catch (...) {
            // A logger that cannot write still takes lines (and hands them to a capture).
            bOutput = false;
        }
        return strFileFailure;
    }

    void ShutDown() {
        std::unique_lock<std::shared_mutex> lock(outputMutex);
        if (!bOutput) {
            return;
        }
        bOutput = false;
        try {
            pHierarchy->getRootLogger()->closeNestedAppenders();
            pHierarchy->getRootLogger()->removeAllAppenders();
        } catch (...) {
        }
    }
};

CLog::CLog() : m_pImpl(new Impl) {
    const std::string strFileFailure = m_pImpl->Configure();
    if (!strFileFailure.empty()) {
        Write(kError, "corvel", strFileFailure.c_str(), LOG4CXX_LOCATION);
    }
}

CLog::~CLog() {
    m_pImpl->ShutDown();
    delete m_pImpl;
}

void CLog::CloseOutput() { m_pImpl->ShutDown(); }

void CLog::Info(const char* pszModule, const char* pszMessage, const log4cxx::spi::LocationInfo& location) {
    Write(kInfo, pszModule, pszMessage, location);
}

void CLog::Warn(const char* pszModule, const char* pszMessage, const log4cxx::spi::LocationInfo& location) {
    Write(kWarn, pszModule, pszMessage, location);
}

void CLog::Error(const char* pszModule, const char* pszMessage, const log4cxx::spi::LocationInfo& location) {
    Write(kError, pszModule, pszMessage, location);
}

void CLog::Fatal(const char* pszModule, const char* pszMessage, const log4cxx::spi::LocationInfo& location) {
    Write(kFatal, pszModule, pszMessage, location);
}

void CLog::SetCapture(Capture capture) {
    std::unique_lock<std::shared_mutex> lock(m_pImpl->captureMutex);
    m_pImpl->capture = std::move(capture);
}

void CLog::ResetCapture() {
    // Waits for a line being handed over right now, so the capture's owner may go afterwards.
    std::unique_lock<std::shared_mutex> lock(m_pImpl->captureMutex);
    m_pImpl->capture = nullptr;
}

void CLog::Write(Level eLevel, const char* pszModule, const char* pszMessage,
                 const log4cxx::spi::LocationInfo& location) {
    // Escaped here, once for every output, so that no caller can forget it.
    const std::string strModule = EscapeLogText(pszModule != nullptr ? pszModule : "");
    const std::string strText = EscapeLogText(pszMessage != nullptr ? pszMessage : "");
    {
        std::shared_lock<std::shared_mutex> lock(m_pImpl->captureMutex);
        if (m_pImpl->capture) {
            m_pImpl->capture(Line{eLevel, strModule, strText});
        }
    }
    std::shared_lock<std::shared_mutex> lock(m_pImpl->outputMutex);
    if (!m_pImpl->bOutput) {
        return;
    }
    try {
        log4cxx::LoggerPtr pLogger =
            !strModule.empty() ? m_pImpl->pHierarchy->getLogger(strModule) : m_pImpl->pHierarchy->getRootLogger();
        pLogger->forcedLogLS(ToLevel(eLevel), strText, location);
    } catch (...) {
        // Logging never takes its caller down.
    }
}

}  // namespace details

template <>
details::CLog& CSingleton<details::CLog>::Instance() {
    // Never deleted, so that code running during the process's exit can still log; the
    // output is closed at exit instead, before log4cxx's own statics go.
    static details::CLog* const s_pLog = [] {
        details::CLog* pLog = new details::CLog;
        std::atexit([] { CSingleton<details::CLog>::Instance().CloseOutput(); });
        return pLog;
    }();
    return *s_pLog;
}

}  // namespace Corvel
