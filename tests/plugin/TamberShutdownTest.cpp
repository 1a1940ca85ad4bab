// The plug-in's stop while a device list waits for a key agreement, on the fake transport.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "EngineTestSupport.h"
#include "FakeTransport.h"
#include "HostTestSupport.h"
#include "Tamber.h"
#include "TestDatabase.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "logical/AddDevicesTask.h"
#include "logical/UpgradeServerManager.h"
#include "support/LogCapture.h"
#include "support/Wait.h"

namespace {

using Level = Corvel::details::CLog::Level;

// The server never answers the key request, and the list's first poll would last half a
// minute: Uninit joins the work thread only after letting the wait go.
TEST(TamberShutdownTest, UninitEndsAListWaitingForAKeyAtOnce) {
    std::error_code error;
    std::filesystem::remove(TamberTest::PluginDatabasePath(), error);
    TamberTest::CFakeTransport& transport = TamberTest::CFakeTransport::Instance();
    transport.Reset();
    TamberTest::CTestHostConfig config(TamberTest::FreeLoopbackPort(), true);
    Tamber::CTamber plugin;
    plugin.SetHostInterface2(&config);
    ASSERT_TRUE(plugin.Init());

    std::vector<Tamber::CUpgradeServerManager::ServerRef> vecServers;
    Corvel::CSingleton<Tamber::CUpgradeServerManager>::Instance().GetAllUpgradeServers(vecServers);
    ASSERT_EQ(vecServers.size(), 1u);
    ASSERT_TRUE(vecServers[0]->Connect());
    transport.Establish(transport.LastHandle());
    TamberTest::CKeyWaitPolls polls(30000);
    TamberTest::CLogCapture logs;
    ASSERT_TRUE(Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().PostTask(
        new Tamber::details::CAddDevicesTask(vecServers[0], TamberTest::MakeDevices(2))));
    ASSERT_TRUE(TamberTest::WaitUntil([&] { return polls.Asked().size() == 1; }));

    const auto start = std::chrono::steady_clock::now();
    plugin.Uninit();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(logs.Contains(Level::kError, "Tamber", "2 devices dropped"));
    EXPECT_EQ(polls.Asked().size(), 1u);
    EXPECT_TRUE(TamberTest::DrainNotifyLoop());
}

}  // namespace
