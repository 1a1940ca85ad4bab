/*
 * Collects test classes during static initialization and runs them one after another from main.
 * The notification loop is started after the application exists and stopped before it is
 * destroyed.
 */
#include "QtTestMain.h"

#include <QApplication>
#include <QtTest>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "corvel/MessageLoopForNotify.h"
#include "support/TestProcessScope.h"

namespace TamberTest {

namespace {

// The function-local static is built on first use, so registrations from other source files work
// whatever their initialization order.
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
    TamberTest::CTestProcessScope processScope("tamber-qtest");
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
    // Folded to 0 or 1 because an exit status keeps only 8 bits on POSIX: 256 failures would read
    // as success.
    return iFailed == 0 ? 0 : 1;
}
