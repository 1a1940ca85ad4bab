// A device list when no data key can be made: the random generator fails.
#include <gtest/gtest.h>

#include "EngineTest.h"
#include "FailingRandomSource.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "logical/AddDevicesTask.h"
#include "support/LogCapture.h"

namespace TamberTest {
namespace {

using Level = Corvel::details::CLog::Level;

class DataKeyFailureTest : public CServerTest {
public:
    // Returns once the task is queued, before the work thread has run it. Callers must wait for a
    // log line or a frame before they check the outcome.
    void PostDevices(size_t nDevices) {
        ASSERT_TRUE(Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().PostTask(
            new Tamber::details::CAddDevicesTask(m_pServer, MakeDevices(nDevices))));
    }
};

TEST_F(DataKeyFailureTest, AFailingGeneratorDropsTheListAndTheNextListGoes) {
    const int32_t iHandle = ConnectAndAgree(*m_pServer, m_peer, m_events);
    // Connecting has already sent frames of its own, so later checks count from here.
    const size_t nFramesBefore = m_transport.Frames(iHandle).size();
    {
        CLogCapture logs;
        // Lives only in this block: the second list is posted after it has gone and must get its
        // key.
        CFailingRandomSource failing;
        PostDevices(3);
        ASSERT_TRUE(logs.WaitFor(Level::kError, "Tamber", "3 devices dropped"));
        // The error may be logged before the task is over. Draining makes sure that a frame sent
        // late would be counted below.
        ASSERT_TRUE(DrainWorkThread());
        EXPECT_TRUE(logs.Contains(Level::kError, "Tamber", "Failed to GenerateRandomBytes."));
        EXPECT_TRUE(logs.Contains(Level::kError, "Tamber", "no data key. 3 devices dropped."));
    }
    EXPECT_EQ(m_transport.Frames(iHandle).size(), nFramesBefore);

    PostDevices(3);
    ASSERT_TRUE(m_transport.WaitForFrames(iHandle, nFramesBefore + 1));
    EXPECT_EQ(CFakeServerPeer::CommandOf(m_transport.Frames(iHandle)[nFramesBefore]), "NOTIFY_DEVICE_ADD");
}

}  // namespace
}  // namespace TamberTest
