#pragma once

#include <string>

namespace TamberTest {

// What every test process sets up as the host would: a data folder of its own (database file,
// log folder) through CORVEL_EXE_DIR unless one is given, and quiet logging unless
// CORVEL_LOG_STDERR=1. The folder is removed when the scope ends.
class CTestProcessScope {
public:
    explicit CTestProcessScope(const char* pszFolderPrefix);
    ~CTestProcessScope();
    CTestProcessScope(const CTestProcessScope&) = delete;
    CTestProcessScope& operator=(const CTestProcessScope&) = delete;

private:
    std::string m_strOwnDir;
};

}  // namespace TamberTest
