/*
 * Tests the timer that keeps the upgrade servers connected, both its start and stop and what a
 * single pass does to servers in different states. Passes are invoked directly instead of waiting
 * for the interval. A scripted transport records the connections created and destroyed and lets a
 * test report a link as up or lost, while the last error shows whether a pass tried something that
 * was refused.
 */
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QTimer>
#include <string>

#include "HostEngineTest.h"
#include "ScriptedTransport.h"
#include "corvel/Error.h"
#include "host/GlobalTimer.h"
#include "logical/UpgradeServerErrors.h"

namespace {

using Corvel::Error::ErrorCode;

class GlobalTimerTest : public TamberTest::CHostEngineTest {
protected:
    void SetUp() override {
        // The transport is one shared instance, so calls recorded by an earlier test must go
        // before the engine starts.
        Transport().Reset();
        CHostEngineTest::SetUp();
    }

    static CScriptedTransport& Transport() { return CScriptedTransport::Instance(); }

    // One pass, the way the cycle runs it.
    static void Pass(Tamber::CGlobalTimer& timer) {
        // Calls the slot by name on the test's own thread, so the pass is over when this returns.
        // The assertion fails if the slot cannot be invoked, for example after a rename.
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
    // In milliseconds: 3 * 60 * 1000 = 180000.
    EXPECT_EQ(pCycle->interval(), 180000);

    timer.Stop();
    EXPECT_FALSE(pCycle->isActive());
    // Stopping a timer that is already stopped must change nothing.
    timer.Stop();
    EXPECT_FALSE(pCycle->isActive());
}

TEST_F(GlobalTimerTest, APassLeavesAServerWhoseClientHoldsAHandleAlone) {
    Tamber::CGlobalTimer timer;
    Pass(timer);
    ASSERT_TRUE(LocalServer()->IsClientOpen());
    const ServerRef pSecond = AddServer("second");

    // Connect on a server with a handle would fail with Tamber::kErrorDeletedOrOpen.
    Corvel::Error::SetLastError(Corvel::Error::kNoError);
    Pass(timer);
    // The second server was added after the first pass, so its open client proves that this pass
    // did its work and did not merely avoid an error.
    EXPECT_TRUE(pSecond->IsClientOpen());
    EXPECT_EQ(Corvel::Error::GetLastError(), Corvel::Error::kNoError);
}

// The host gave the local server another port while it was connected: the link stays while it
// is up, and once it is lost the next pass moves the server to the stored port, which the
// transport's own reconnection would never do.
TEST_F(GlobalTimerTest, APassMovesALostLinkToTheStoredPort) {
    const ServerRef pLocal = LocalServer();
    Tamber::CGlobalTimer timer;
    Pass(timer);
    ASSERT_EQ(Transport().Creates().size(), 1u);
    const int32_t iHandle = Transport().Creates()[0].iHandle;
    Transport().Report(iHandle, ESTABLISH_MSG);
    ASSERT_TRUE(pLocal->IsConnected());

    orvanedesk::ServerInfo stMoved;
    stMoved.strAddress = pLocal->GetAddress();
    stMoved.usPort = TamberTest::FreeLoopbackPort();
    // With an equal port, the URL checked at the end could not show that the server had moved.
    ASSERT_NE(stMoved.usPort, pLocal->GetPort());
    ASSERT_TRUE(pLocal->Modify(pLocal->GetName(), stMoved));
    Pass(timer);
    // The stored port has changed but the link is up, so the pass neither creates nor destroys a
    // connection.
    EXPECT_EQ(Transport().Creates().size(), 1u);
    EXPECT_EQ(Transport().CountCalls(CScriptedTransport::Call::kDestroy, iHandle), 0u);

    // Reports the link as lost. The old handle is destroyed only by the pass that follows, which
    // then creates the second connection.
    Transport().Report(iHandle, NO_TYPE);
    ASSERT_FALSE(pLocal->IsConnected());
    Pass(timer);
    EXPECT_EQ(Transport().CountCalls(CScriptedTransport::Call::kDestroy, iHandle), 1u);
    ASSERT_EQ(Transport().Creates().size(), 2u);
    EXPECT_EQ(Transport().Creates()[1].strUrl, "ws://127.0.0.1:" + std::to_string(stMoved.usPort));

    // The new handle is the transport's to retry.
    Pass(timer);
    EXPECT_EQ(Transport().Creates().size(), 2u);
}

TEST_F(GlobalTimerTest, ADisabledServerIsAskedOnEveryPassAndStaysUnconnected) {
    const ServerRef pLocal = LocalServer();
    pLocal->SetEnable(false);
    Tamber::CGlobalTimer timer;
    for (int iPass = 0; iPass < 2; ++iPass) {
        SCOPED_TRACE(iPass);
        // Cleared on every round, so the kErrorDisabled found below must come from this pass and
        // not from the one before.
        Corvel::Error::SetLastError(Corvel::Error::kNoError);
        Pass(timer);
        EXPECT_EQ(Corvel::Error::GetLastError(), Tamber::kErrorDisabled);
        EXPECT_FALSE(pLocal->IsClientOpen());
    }
}

TEST_F(GlobalTimerTest, APassWithoutServersDoesNothing) {
    // The local server is the only one here, so deleting it empties the manager. The error is
    // cleared after the deletion, so that whatever is found later belongs to the pass.
    ASSERT_TRUE(Manager().DeleteUpgradeServer(LocalServer()->GetGUID()));
    Tamber::CGlobalTimer timer;
    Corvel::Error::SetLastError(Corvel::Error::kNoError);
    Pass(timer);
    EXPECT_EQ(Corvel::Error::GetLastError(), Corvel::Error::kNoError);
    EXPECT_EQ(Manager().GetUpgradeServerCount(), 0);
}

}  // namespace
