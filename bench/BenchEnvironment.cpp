/*
 * Creates a temporary data folder, publishes its path in the process environment and only then
 * starts the two loops. The destructor stops the loops in reverse order and deletes the folder
 * last.
 */
#include "BenchEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "corvel/FileUtil.h"
#include "corvel/MessageLoopForNotify.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"

namespace TamberBench {

CBenchEnvironment::CBenchEnvironment() {
    char szTemplate[] = "/tmp/tamber-bench-XXXXXX";
    // mkdtemp writes the final name into the array, which therefore has to be writable.
    if (::mkdtemp(szTemplate) == nullptr) {
        std::perror("mkdtemp");
        return;
    }
    m_strDataDir = szTemplate;
    ::setenv(Corvel::FileUtil::kExeDirEnv, (m_strDataDir + "/").c_str(), 1);
    Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance().Start();
    Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().Start();
    m_bReady = true;
}

CBenchEnvironment::~CBenchEnvironment() {
    Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().Stop();
    Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance().Stop();
    if (!m_strDataDir.empty()) {
        std::error_code error;
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::filesystem::remove_all(m_strDataDir, error);
    }
}

}  // namespace TamberBench
