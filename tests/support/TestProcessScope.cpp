/*
 * Prepares the environment variables that the file and log code read, so the scope must be created
 * before that code first runs. A folder is made only if none was given from outside.
 */
#include "support/TestProcessScope.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "corvel/FileUtil.h"

namespace TamberTest {

CTestProcessScope::CTestProcessScope(const char* pszFolderPrefix) {
    if (std::getenv(Corvel::FileUtil::kExeDirEnv) == nullptr) {
        std::string strTemplate = std::string("/tmp/") + pszFolderPrefix + "-XXXXXX";
        // mkdtemp writes the final name over the X characters, so it needs a writable,
        // zero-terminated buffer.
        std::vector<char> vecTemplate(strTemplate.begin(), strTemplate.end());
        vecTemplate.push_back('\0');
        if (::mkdtemp(vecTemplate.data()) != nullptr) {
            m_strOwnDir = vecTemplate.data();
            ::setenv(Corvel::FileUtil::kExeDirEnv, (m_strOwnDir + "/").c_str(), 1);
        }
    }
    const char* pszStderr = std::getenv("CORVEL_LOG_STDERR");
    if (pszStderr == nullptr || std::strcmp(pszStderr, "1") != 0) {
        ::setenv("CORVEL_LOG_OFF", "1", 0);
    }
}

CTestProcessScope::~CTestProcessScope() {
    // Empty when the folder came from outside or could not be made; a given folder is left alone.
    if (!m_strOwnDir.empty()) {
        std::error_code error;
        std::filesystem::remove_all(m_strOwnDir, error);
    }
}

}  // namespace TamberTest
