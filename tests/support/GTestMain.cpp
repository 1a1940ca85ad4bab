// main() of the GoogleTest programs: the test harness plays the host's part for the
// notification loop and the data folder.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <system_error>

#include "corvel/FileUtil.h"
#include "corvel/MessageLoopForNotify.h"

int main(int argc, char** argv) {
    // Each test process keeps its data (database file, log folder) in a folder of its own.
    std::string strOwnDir;
    if (std::getenv(Corvel::FileUtil::kExeDirEnv) == nullptr) {
        char szTemplate[] = "/tmp/tamber-test-XXXXXX";
        if (::mkdtemp(szTemplate) != nullptr) {
            strOwnDir = szTemplate;
            ::setenv(Corvel::FileUtil::kExeDirEnv, (strOwnDir + "/").c_str(), 1);
        }
    }
    // Quiet unless asked for on standard error.
    const char* pszStderr = std::getenv("CORVEL_LOG_STDERR");
    if (pszStderr == nullptr || std::strcmp(pszStderr, "1") != 0) {
        ::setenv("CORVEL_LOG_OFF", "1", 0);
    }

    ::testing::InitGoogleTest(&argc, argv);
    Corvel::CMessageLoopForNotify& notifyLoop = Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance();
    notifyLoop.Start();
    const int iResult = RUN_ALL_TESTS();
    notifyLoop.Stop();

    if (!strOwnDir.empty()) {
        std::error_code error;
        std::filesystem::remove_all(strOwnDir, error);
    }
    return iResult;
}
