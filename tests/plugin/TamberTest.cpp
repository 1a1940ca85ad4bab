#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "HostTestSupport.h"
#include "TestDatabase.h"
#include "Tamber.h"
#include "foundation/PluginContext.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "logical/UpgradeServerManager.h"
#include "support/LogCapture.h"
#include "support/Wait.h"

namespace {

using ServerRef = Tamber::CUpgradeServerManager::ServerRef;

Tamber::CUpgradeServerManager& Manager() { return Corvel::CSingleton<Tamber::CUpgradeServerManager>::Instance(); }
Tamber::CPluginWorkThread& WorkThread() { return Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance(); }
Tamber::CPluginContext& Context() { return Corvel::CSingleton<Tamber::CPluginContext>::Instance(); }

// The returned vector holds counted references; one kept alive would make HasOneRef() fail later.
std::vector<ServerRef> AllServers() {
    std::vector<ServerRef> vecServers;
    Manager().GetAllUpgradeServers(vecServers);
    return vecServers;
}

class TamberPluginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TamberTest::EnsureCoreApplication(); }
    void SetUp() override {
        std::error_code error;
        std::filesystem::remove(TamberTest::PluginDatabasePath(), error);
        m_plugin.SetHostInterface2(&m_config);
    }
    void TearDown() override {
        // The page goes before the engine. Both calls may come a second time, as some tests have
        // made them already, and the drain lets queued tasks finish while m_plugin and m_config
        // still exist.
        m_plugin.DestroyManagerUI();
        m_plugin.Uninit();
        EXPECT_TRUE(TamberTest::DrainNotifyLoop());
    }

    // Declared before m_plugin and so destroyed after it, since the plug-in is given its address.
    TamberTest::CTestHostConfig m_config{TamberTest::FreeLoopbackPort(), true};
    Tamber::CTamber m_plugin;
};

TEST_F(TamberPluginTest, InitThenUninitLeavesNothingBehind) {
    ASSERT_TRUE(m_plugin.Init());
    EXPECT_TRUE(WorkThread().IsRunning());
    EXPECT_TRUE(Manager().IsInit());
    EXPECT_EQ(Context().GetLocalUpgradeServerPort(), m_config.GetLocalUpgradeServerPort());
    ASSERT_EQ(AllServers().size(), 1u);
    // Taken before the shutdown, so that the server can still be asked about afterwards.
    ServerRef pServer = AllServers()[0];

    m_plugin.CreateManagerUI();
    EXPECT_TRUE(pServer->IsClientOpen());
    m_plugin.DestroyManagerUI();
    m_plugin.Uninit();
    // A task still queued could hold a reference to the server, so the loop must be empty before
    // the count is checked.
    ASSERT_TRUE(TamberTest::DrainNotifyLoop());

    EXPECT_EQ(m_plugin.GetDeviceManager(), nullptr);
    EXPECT_EQ(m_plugin.GetDBOperation(), nullptr);
    EXPECT_FALSE(WorkThread().IsRunning());
    EXPECT_FALSE(Manager().IsInit());
    EXPECT_TRUE(AllServers().empty());
    EXPECT_EQ(Context().GetHostInterface2(), nullptr);
    EXPECT_EQ(Context().GetLocalUpgradeServerPort(), 0);
    EXPECT_FALSE(Context().IsUpgradeServerEnabled());
    // Nothing of the plug-in holds the server any more: this reference is the last.
    EXPECT_TRUE(pServer->HasOneRef());
}

TEST_F(TamberPluginTest, AFailedDatabaseCheckLeavesTheEngineStopped) {
    // A folder in the place of the database file makes the check in Init fail.
    std::filesystem::create_directory(TamberTest::PluginDatabasePath());
    EXPECT_FALSE(m_plugin.Init());
    EXPECT_FALSE(WorkThread().IsRunning());
    EXPECT_FALSE(Manager().IsInit());
    EXPECT_TRUE(AllServers().empty());
    EXPECT_EQ(m_plugin.GetDeviceManager(), nullptr);
    // The host objects stay handed over, for the next try.
    EXPECT_EQ(Context().GetHostInterface2(), &m_config);
    // remove() also deletes an empty folder.
    std::filesystem::remove(TamberTest::PluginDatabasePath());
}

TEST_F(TamberPluginTest, ThePageConnectsTheServersAtOnceAndLeavesNoTimerBehind) {
    ASSERT_TRUE(m_plugin.Init());
    const ServerRef pLocal = AllServers()[0];
    orvanedesk::ServerInfo stSecond;
    stSecond.strAddress = "127.0.0.1";
    stSecond.usPort = TamberTest::FreeLoopbackPort();
    const ServerRef pSecond = Manager().AddUpgradeServer("second", stSecond, false);
    ASSERT_TRUE(pSecond);

    EXPECT_EQ(m_plugin.GetManagerUI(), nullptr);
    // Without a page there is nothing to destroy.
    m_plugin.DestroyManagerUI();

    m_plugin.CreateManagerUI();
    // Asked with no wait in between: both clients must be open by the time CreateManagerUI
    // returns.
    EXPECT_TRUE(pLocal->IsClientOpen());
    EXPECT_TRUE(pSecond->IsClientOpen());
    m_plugin.DestroyManagerUI();
    EXPECT_EQ(m_plugin.GetManagerUI(), nullptr);
}

// This program runs a core application only: widgets would end the process.
TEST_F(TamberPluginTest, WithoutAWidgetApplicationNoPageIsBuilt) {
    ASSERT_TRUE(m_plugin.Init());
    TamberTest::CLogCapture logs;

    m_plugin.CreateManagerUI();
    EXPECT_EQ(m_plugin.GetManagerUI(), nullptr);
    EXPECT_EQ(logs.Count(TamberTest::CLogCapture::Level::kError, "Tamber", "no widget application"), 1u);
    m_plugin.DestroyManagerUI();
}

}  // namespace
