#pragma once

#include <log4cxx/hierarchy.h>
#include <log4cxx/logger.h>
#include <string>

namespace TamberBench {

// The baseline of the client's log line: log4cxx alone, with what the host's logger uses (a
// hierarchy of its own, a file appender, the same pattern), writing the same text at Info
// under the same logger name to a file of its own in the data folder.
class CLog4cxxLine {
public:
    CLog4cxxLine(const std::string& strFile, const char* pszLogger);

    bool IsReady() const { return m_pLogger != nullptr; }
    void Info(const std::string& strText, const log4cxx::spi::LocationInfo& location) const;

private:
    log4cxx::HierarchyPtr m_pHierarchy;  // closes its appenders when it goes
    log4cxx::LoggerPtr m_pLogger;
};

}  // namespace TamberBench
