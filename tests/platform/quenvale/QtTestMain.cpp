#include "QtTestMain.h"

#include <QApplication>
#include <QtTest>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "corvel/FileUtil.h"
#include "corvel/MessageLoopForNotify.h"

namespace TamberTest {

namespace {

std::vector<std::pair<const char*, QtTestFactory>>& Registry() {
    static std::vector<std::pair<const char*, QtTestFactory>> s_vecTests;
    return s_vecTests;
}

}  // namespace

bool RegisterQtTest(const char* pszName, QtTestFactory pfnFactory) {
    Registry().emplace_back(pszName, pfnFactory);
    return true;
}

}  // namespace TamberTest

int main(int argc, char** argv) {
    std::string strOwnDir;
    if (std::getenv(Corvel::FileUtil::kExeDirEnv) == nullptr) {
        char szTemplate[] = "/tmp/tamber-qtest-XXXXXX";
        if (::mkdtemp(szTemplate) != nullptr) {
            strOwnDir = szTemplate;
            ::setenv(Corvel::FileUtil::kExeDirEnv, (strOwnDir + "/").c_str(), 1);
        }
    }
    const char* pszStderr = std::getenv("CORVEL_LOG_STDERR");
    if (pszStderr == nullptr || std::strcmp(pszStderr, "1") != 0) {
        ::setenv("CORVEL_LOG_OFF", "1", 0);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    int iFailed = 0;
    {
        QApplication app(argc, argv);
        Corvel::CMessageLoopForNotify& notifyLoop = Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance();
        notifyLoop.Start();
        for (const auto& test : TamberTest::Registry()) {
            std::unique_ptr<QObject> pTest(test.second());
            iFailed += QTest::qExec(pTest.get(), argc, argv);
        }
        notifyLoop.Stop();
    }

    if (!strOwnDir.empty()) {
        std::error_code error;
        std::filesystem::remove_all(strOwnDir, error);
    }
    return iFailed == 0 ? 0 : 1;
}
