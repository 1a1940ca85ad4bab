#include "corvel/Log.h"

#include <cstdlib>
#include <cstring>
#include <errno.h>
#include <log4cxx/consoleappender.h>
#include <log4cxx/fileappender.h>
#include <log4cxx/hierarchy.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>
#include <shared_mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "corvel/FileUtil.h"

namespace Corvel {
namespace details {

namespace {

constexpr const char* kPattern = "%d{yyyy-MM-dd HH:mm:ss.SSS} [%t] %-5p %c - %m (%F:%L %M)%n";

bool EnvIsOne(const char* pszName) {
    const char* pszValue = std::getenv(pszName);
    return pszValue != nullptr && std::strcmp(pszValue, "1") == 0;
}

// mkdir -p; false when some part cannot be made.
bool MakeDirs(const std::string& strDir) {
    for (std::string::size_type nAt = 1; nAt != std::string::npos;) {
        nAt = strDir.find('/', nAt + 1);
        const std::string strPart = strDir.substr(0, nAt);
        if (::mkdir(strPart.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat st;
    return ::stat(strDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(strDir.c_str(), W_OK) == 0;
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

    void Configure() {
        if (EnvIsOne("CORVEL_LOG_OFF")) {
            return;
        }
        try {
            pHierarchy = log4cxx::Hierarchy::create();
            log4cxx::LoggerPtr pRoot = pHierarchy->getRootLogger();
            auto pLayout = std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR(kPattern));
            const std::string strDir = Corvel::FileUtil::GetCurExeDirUtf8() + "log";
            if (MakeDirs(strDir)) {
                auto pFile = std::make_shared<log4cxx::FileAppender>(pLayout, strDir + "/corvel.log", true);
                pRoot->addAppender(pFile);
            }
            if (EnvIsOne("CORVEL_LOG_STDERR")) {
                pRoot->addAppender(
                    std::make_shared<log4cxx::ConsoleAppender>(pLayout, log4cxx::ConsoleAppender::getSystemErr()));
            }
            pHierarchy->setConfigured(true);
            // Made now, so that they outlive a close of the output at exit.
            log4cxx::Level::getInfo();
            log4cxx::Level::getWarn();
            log4cxx::Level::getError();
            log4cxx::Level::getFatal();
            bOutput = true;
        } catch (...) {
            // A logger that cannot write still takes lines (and hands them to a capture).
            bOutput = false;
        }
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

CLog::CLog() : m_pImpl(new Impl) { m_pImpl->Configure(); }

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
    const char* pszSafeModule = pszModule != nullptr ? pszModule : "";
    const char* pszSafeMessage = pszMessage != nullptr ? pszMessage : "";
    {
        std::shared_lock<std::shared_mutex> lock(m_pImpl->captureMutex);
        if (m_pImpl->capture) {
            m_pImpl->capture(Line{eLevel, pszSafeModule, pszSafeMessage});
        }
    }
    std::shared_lock<std::shared_mutex> lock(m_pImpl->outputMutex);
    if (!m_pImpl->bOutput) {
        return;
    }
    try {
        log4cxx::LoggerPtr pLogger =
            pszSafeModule[0] != '\0' ? m_pImpl->pHierarchy->getLogger(pszSafeModule) : m_pImpl->pHierarchy->getRootLogger();
        const log4cxx::LevelPtr pLevel = eLevel == kInfo    ? log4cxx::Level::getInfo()
                                         : eLevel == kWarn  ? log4cxx::Level::getWarn()
                                         : eLevel == kError ? log4cxx::Level::getError()
                                                            : log4cxx::Level::getFatal();
        pLogger->forcedLog(pLevel, std::string(pszSafeMessage), location);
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
