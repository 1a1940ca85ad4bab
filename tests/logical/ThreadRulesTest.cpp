// The engine's and the client's thread rules stop a caller that got its thread wrong, in the
// builds that check them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EngineTest.h"
#include "corvel/MessageLoopForNotify.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "foundation/ThreadCheck.h"
#include "logical/NetworkComm/WebSocket/WebSocketClient.h"
#include "logical/UpgradeServerManager.h"
#include "support/RunOnLoop.h"

namespace TamberTest {
namespace {

class ThreadRulesTest : public CServerTest {};

#if TAMBER_THREAD_CHECKS
Corvel::CMessageLoopBase& WorkThread() { return Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance(); }
Corvel::CMessageLoopBase& NotifyLoop() { return Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance(); }

// Each case breaks one rule inside a death test: the call runs in a child process, which must die
// with a matching report on standard error. This process carries on with the next case, and a call
// that simply returns fails its case.
TEST_F(ThreadRulesTest, AnEntryPointReachedOnTheWrongThreadAborts) {
    // The child re-runs the program up to the case, so no thread of this process is forked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* pszName;
        std::function<void()> fnBreak;
        const char* pszReport;
    };
    // The direct calls run on the test's own thread, which the rules count as the GUI thread; the
    // others go through RunOnLoop to reach the work thread or the notification loop. The reports
    // are regular expressions: ".*" skips the rest of a signature, and the parentheses after
    // Connect are escaped to match literally.
    const Case aCases[] = {
        {"a device list run on the caller's thread instead of posted",
         [this] { m_pServer->AddDevices({}); },
         "CUpgradeServer::AddDevices.* runs on the work thread; called on the GUI thread"},
        {"a server added from a work-thread task",
         [] {
             RunOnLoop(WorkThread(), [] {
                 Corvel::CSingleton<Tamber::CUpgradeServerManager>::Instance().AddUpgradeServer(
                     "late", orvanedesk::ServerInfo(), false);
             });
         },
         "CUpgradeServerManager::AddUpgradeServer.* runs on the GUI thread; called on the work thread"},
        {"a connection opened from inside a notification",
         [this] { RunOnLoop(NotifyLoop(), [this] { m_pServer->Connect(); }); },
         "CUpgradeServer::Connect\\(\\) runs on the GUI thread; called on the notification loop"},
        {"a client event handed over on the GUI thread",
         [this] {
             m_pServer->UpdateWebSocketClientState(
                 Tamber::IWebSocketClientObserver::Param(Tamber::IWebSocketClientObserver::CloseMsg));
         },
         "CUpgradeServer::UpdateWebSocketClientState.* runs on the notification loop; called on the GUI thread"},
        {"a frame sent from the GUI thread",
         [] { Tamber::CWebSocketClient().SendMsgToServer("<Message/>"); },
         "CWebSocketClient::SendMsgToServer.* runs on the work thread; called on the GUI thread"},
    };
    for (const Case& stCase : aCases) {
        SCOPED_TRACE(stCase.pszName);
        // The common prefix ties the death to a thread rule, so a crash for another reason does
        // not pass.
        EXPECT_DEATH(stCase.fnBreak(), std::string("Thread rule broken: .*") + stCase.pszReport);
    }
}
#else
// Keeps the same test name in builds without the checks, so it is listed as skipped instead of
// disappearing.
TEST_F(ThreadRulesTest, AnEntryPointReachedOnTheWrongThreadAborts) {
    GTEST_SKIP() << "this build does not check the thread rules";
}
#endif

}  // namespace
}  // namespace TamberTest
