#include "NotifyLoopGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "corvel/MessageLoopForNotify.h"
#include "corvel/Task.h"
#include "support/Wait.h"

namespace {

using namespace std::chrono_literals;

// A loop that is not held runs a posted task within microseconds, also under the sanitizers;
// this long without it running means the gate holds it.
constexpr std::chrono::milliseconds kHeldFor = 300ms;

class CFlagTask : public Corvel::CTask {
public:
    explicit CFlagTask(std::shared_ptr<std::atomic<bool>> pbRun) : m_pbRun(std::move(pbRun)) {}
    void Run() override { *m_pbRun = true; }

private:
    const std::shared_ptr<std::atomic<bool>> m_pbRun;
};

// The host's start-up: the gate is made, the plug-in's notifications are queued behind it, the
// observers register; only then do the notifications run, whether the gate is opened or goes.
TEST(NotifyLoopGate, TasksPostedAfterItWaitUntilItOpensOrGoes) {
    struct Case {
        const char* pszName;
        bool bOpenedByDestructor;
    };
    for (const Case& testCase : {Case{"Open", false}, Case{"destructor", true}}) {
        SCOPED_TRACE(testCase.pszName);
        auto pGate = std::make_unique<CNotifyLoopGate>();
        auto pbRun = std::make_shared<std::atomic<bool>>(false);
        ASSERT_TRUE(Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance().PostTask(new CFlagTask(pbRun)));
        EXPECT_FALSE(TamberTest::WaitUntil([&] { return pbRun->load(); }, kHeldFor));

        if (testCase.bOpenedByDestructor) {
            pGate.reset();
        } else {
            pGate->Open();
        }
        EXPECT_TRUE(TamberTest::WaitUntil([&] { return pbRun->load(); }));
        // Opened already: going does nothing more.
        pGate.reset();
        ASSERT_TRUE(TamberTest::DrainNotifyLoop());
    }
}

}  // namespace
