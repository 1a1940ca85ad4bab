// main() of the GoogleTest programs: the test harness plays the host's part for the
// notification loop and the data folder.
#include <gtest/gtest.h>

#include "corvel/MessageLoopForNotify.h"
#include "support/TestProcessScope.h"

int main(int argc, char** argv) {
    TamberTest::CTestProcessScope processScope("tamber-test");

    ::testing::InitGoogleTest(&argc, argv);
    Corvel::CMessageLoopForNotify& notifyLoop = Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance();
    notifyLoop.Start();
    const int iResult = RUN_ALL_TESTS();
    notifyLoop.Stop();
    return iResult;
}
