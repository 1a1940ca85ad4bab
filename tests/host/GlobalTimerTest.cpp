/*
 * Drives the periodic pass over the manager's servers and checks what it does to each one's client
 * handle. Most tests invoke the timer slot directly, so none waits three minutes; only the first
 * test goes through Start and Stop. Results are read from IsClientOpen and from the last error,
 * which is set to {0, 0} before a checked pass so that an older code can't be mistaken for a new
 * one.
 */
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QTimer>

#include "HostEngineTest.h"
#include "corvel/Error.h"
#include "host/GlobalTimer.h"

namespace {

using Corvel::Error::ErrorCode;

class GlobalTimerTest : public TamberTest::CHostEngineTest {
protected:
    // One pass, the way the cycle runs it.
    static void Pass(Tamber::CGlobalTimer& timer) {
        // A direct connection runs the slot before invokeMethod returns, so the caller can check
        // the effects at once. The slot is found by name at run time: renaming it fails here, not
        // in the compiler.
        ASSERT_TRUE(QMetaObject::invokeMethod(&timer, "OnDeviceCycleTimer", Qt::DirectConnection));
    }
};

TEST_F(GlobalTimerTest, StartConnectsEveryServerAtOnceAndStartsTheThreeMinuteCycle) {
    const ServerRef pLocal = LocalServer();
    const ServerRef pSecond = AddServer("second");
    ASSERT_TRUE(pLocal && pSecond);
    ASSERT_FALSE(pLocal->IsClientOpen());
    ASSERT_FALSE(pSecond->IsClientOpen());

    Tamber::CGlobalTimer timer;
    QTimer* pCycle = timer.findChild<QTimer*>();
    ASSERT_NE(pCycle, nullptr);
    EXPECT_FALSE(pCycle->isActive());

    timer.Start();
    EXPECT_TRUE(pLocal->IsClientOpen());
    EXPECT_TRUE(pSecond->IsClientOpen());
    EXPECT_TRUE(pCycle->isActive());
    EXPECT_FALSE(pCycle->isSingleShot());
    // 3 minutes * 60 s * 1000 ms = 180000.
    EXPECT_EQ(pCycle->interval(), 180000);

    timer.Stop();
    EXPECT_FALSE(pCycle->isActive());
    // Stopping a stopped timer must be harmless.
    timer.Stop();
    EXPECT_FALSE(pCycle->isActive());
}

TEST_F(GlobalTimerTest, APassLeavesAServerWhoseClientHoldsAHandleAlone) {
    Tamber::CGlobalTimer timer;
    Pass(timer);
    ASSERT_TRUE(LocalServer()->IsClientOpen());
    // Added after the first pass, so the next pass meets one server with a handle and one without.
    const ServerRef pSecond = AddServer("second");

    // Connect on a server with a handle would fail with {0, 2}.
    Corvel::Error::SetLastError({0, 0});
    Pass(timer);
    EXPECT_TRUE(pSecond->IsClientOpen());
    EXPECT_EQ(Corvel::Error::GetLastError(), (ErrorCode{0, 0}));
}

TEST_F(GlobalTimerTest, ADisabledServerIsAskedOnEveryPassAndStaysUnconnected) {
    const ServerRef pLocal = LocalServer();
    pLocal->SetEnable(false);
    Tamber::CGlobalTimer timer;
    for (int iPass = 0; iPass < 2; ++iPass) {
        SCOPED_TRACE(iPass);
        // Reset inside the loop, otherwise the second pass would be satisfied by the {0, 123} of
        // the first.
        Corvel::Error::SetLastError({0, 0});
        Pass(timer);
        EXPECT_EQ(Corvel::Error::GetLastError(), (ErrorCode{0, 123}));
        EXPECT_FALSE(pLocal->IsClientOpen());
    }
}

TEST_F(GlobalTimerTest, APassWithoutServersDoesNothing) {
    ASSERT_TRUE(Manager().DeleteUpgradeServer(LocalServer()->GetGUID()));
    Tamber::CGlobalTimer timer;
    Corvel::Error::SetLastError({0, 0});
    Pass(timer);
    EXPECT_EQ(Corvel::Error::GetLastError(), (ErrorCode{0, 0}));
    EXPECT_EQ(Manager().GetUpgradeServerCount(), 0);
}

}  // namespace
