/*
 * Finds the executable's directory, from the environment override if it is set and not empty,
 * otherwise from the /proc/self/exe link.
 */
#include "corvel/FileUtil.h"

#include <cstdlib>
#include <limits.h>
#include <unistd.h>

namespace Corvel {
namespace FileUtil {

std::string GetCurExeDirUtf8() {
    std::string strDir;
    const char* pszOverride = std::getenv(kExeDirEnv);
    if (pszOverride != nullptr && pszOverride[0] != '\0') {
        strDir = pszOverride;
    } else {
        char szPath[PATH_MAX];
        // readlink adds no terminating null, so the returned length bounds the text.
        const ssize_t nLength = ::readlink("/proc/self/exe", szPath, sizeof(szPath) - 1);
        if (nLength > 0) {
            strDir.assign(szPath, static_cast<size_t>(nLength));
            // Keeps the slash: /opt/app/host becomes /opt/app/.
            strDir.erase(strDir.rfind('/') + 1);
        } else {
            strDir = "./";
        }
    }
    if (strDir.back() != '/') {
        strDir += '/';
    }
    return strDir;
}

}  // namespace FileUtil
}  // namespace Corvel
