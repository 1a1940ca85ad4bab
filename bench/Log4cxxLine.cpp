/*
 * Builds a separate log4cxx hierarchy whose root logger appends to one file, and writes lines
 * through a named logger below it.
 */
#include "Log4cxxLine.h"

#include <log4cxx/fileappender.h>
#include <log4cxx/patternlayout.h>

namespace TamberBench {

namespace {

// The host logger's pattern.
constexpr const char* kPattern = "%d{yyyy-MM-dd HH:mm:ss.SSS} [%t] %-5p %c - %m (%F:%L %M)%n";

}  // namespace

CLog4cxxLine::CLog4cxxLine(const std::string& strFile, const char* pszLogger) {
    try {
        m_pHierarchy = log4cxx::Hierarchy::create();
        auto pLayout = std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR(kPattern));
        m_pHierarchy->getRootLogger()->addAppender(std::make_shared<log4cxx::FileAppender>(pLayout, strFile, true));
        m_pHierarchy->setConfigured(true);
        m_pLogger = m_pHierarchy->getLogger(pszLogger);
    } catch (...) {
        // The null logger is how IsReady learns of a failed setup; Info needs a logger, so callers
        // ask IsReady first.
        m_pLogger = nullptr;
    }
}

void CLog4cxxLine::Info(const std::string& strText, const log4cxx::spi::LocationInfo& location) const {
    m_pLogger->forcedLog(log4cxx::Level::getInfo(), strText, location);
}

}  // namespace TamberBench
