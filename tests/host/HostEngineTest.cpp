/*
 * Brings the engine up before each test and takes it down afterwards. The context, the manager and
 * the work thread are process-wide singletons, so whatever one test leaves in them would reach the
 * next; the database is emptied for the same reason. The order of the steps matters in both
 * directions.
 */
#include "HostEngineTest.h"

#include <vector>

#include "TestDatabase.h"
#include "support/Wait.h"
#include "foundation/PluginContext.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"

namespace TamberTest {

void CHostEngineTest::SetUpTestSuite() { EnsureCoreApplication(); }

void CHostEngineTest::SetUp() {
    std::string strReason;
    ASSERT_TRUE(CheckPluginDatabase(&strReason)) << strReason;
    ClearPluginDatabase();
    // The port and the switch must be in place before Init, which creates the local server from
    // them.
    m_config.Set(FreeLoopbackPort(), m_bEnabled);
    Corvel::CSingleton<Tamber::CPluginContext>::Instance().SetHostInterface2(&m_config);
    Manager().Init();
    ASSERT_TRUE(Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().Start());
    // The local server's announcement is behind us.
    ASSERT_TRUE(DrainNotifyLoop());
}

void CHostEngineTest::TearDown() {
    // The thread stops before the manager goes, and the last notifications are delivered before
    // the context is cleared, so none spills into the next test.
    Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().Stop();
    Manager().Uninit();
    EXPECT_TRUE(DrainNotifyLoop());
    Corvel::CSingleton<Tamber::CPluginContext>::Instance().Clear();
}

Tamber::CUpgradeServerManager& CHostEngineTest::Manager() {
    return Corvel::CSingleton<Tamber::CUpgradeServerManager>::Instance();
}

CHostEngineTest::ServerRef CHostEngineTest::LocalServer() {
    std::vector<ServerRef> vecServers;
    Manager().GetAllUpgradeServers(vecServers);
    for (const ServerRef& pServer : vecServers) {
        if (pServer->IsAutoAdded()) {
            return pServer;
        }
    }
    // Empty when no server was added automatically, for example after a test deleted it.
    return ServerRef();
}

CHostEngineTest::ServerRef CHostEngineTest::AddServer(const std::string& strName) {
    orvanedesk::ServerInfo stInfo;
    stInfo.strAddress = "127.0.0.1";
    stInfo.usPort = FreeLoopbackPort();
    return Manager().AddUpgradeServer(strName, stInfo, false);
}

}  // namespace TamberTest
