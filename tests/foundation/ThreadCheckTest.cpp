#include "foundation/ThreadCheck.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "corvel/Log.h"
#include "corvel/MessageLoopForNotify.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "support/RunOnLoop.h"

// The sanitizer runs of the suite are what turns a broken rule into a failed test.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define TAMBER_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
// Clang announces a sanitizer through __has_feature, GCC through the macros tested above.
#define TAMBER_TEST_SANITIZED 1
#endif
#endif
#if defined(TAMBER_TEST_SANITIZED) && !TAMBER_THREAD_CHECKS
#error "the sanitizer builds must have the thread checks on"
#endif

namespace {

using Tamber::ThreadCheck::EThread;
using Tamber::ThreadCheck::ExpectOff;
using Tamber::ThreadCheck::ExpectOn;

Corvel::CMessageLoopBase& WorkThread() { return Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance(); }
Corvel::CMessageLoopBase& NotifyLoop() { return Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance(); }

// Gives fn a thread with none of the three roles, and joins it so that the check is over when this
// returns.
void RunOnOwnThread(const std::function<void()>& fn) { std::thread(fn).join(); }

// In a dying child: every log line also goes to standard error, where the death test reads it.
void EchoLogLines() {
    Corvel::CSingleton<Corvel::details::CLog>::Instance().SetCapture([](const Corvel::details::CLog::Line& line) {
        std::fprintf(stderr, "logged %s %s: %s\n", line.eLevel == Corvel::details::CLog::kFatal ? "Fatal" : "other",
                     line.strModule.c_str(), line.strText.c_str());
    });
}

class ThreadCheckTest : public ::testing::Test {
protected:
    // The child re-runs the program up to the test, so no thread of the parent is forked.
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // In the threadsafe style the child goes through SetUp again, so it has a work thread of its
    // own on which to break a rule.
    void SetUp() override { ASSERT_TRUE(WorkThread().Start()); }
    void TearDown() override { WorkThread().Stop(); }
};

TEST_F(ThreadCheckTest, EachThreadPassesItsOwnCheck) {
    ExpectOn(EThread::kGui, "Gui()");
    ExpectOff(EThread::kWork, "NotWork()");
    // The checks return nothing, so the assertion only makes sure that the lambda really ran on
    // the loop.
    ASSERT_TRUE(TamberTest::RunOnLoop(WorkThread(), [] {
        ExpectOn(EThread::kWork, "Work()");
        ExpectOff(EThread::kGui, "NotGui()");
    }));
    ASSERT_TRUE(TamberTest::RunOnLoop(NotifyLoop(), [] {
        ExpectOn(EThread::kNotify, "Notify()");
        ExpectOff(EThread::kGui, "NotGui()");
    }));
    RunOnOwnThread([] { ExpectOff(EThread::kGui, "NotGui()"); });
}

TEST_F(ThreadCheckTest, ACheckOnAnotherThreadLogsOneFatalLineAndAborts) {
    struct Case {
        const char* pszName;
        std::function<void()> fnBreak;
        // A regular expression, so the parentheses of the function name are escaped.
        const char* pszReport;
    };
    const Case aCases[] = {
        {"the GUI thread's rule on the work thread",
         [] { TamberTest::RunOnLoop(WorkThread(), [] { ExpectOn(EThread::kGui, "Gui()"); }); },
         "Gui\\(\\) runs on the GUI thread; called on the work thread"},
        {"the GUI thread's rule on the notification loop",
         [] { TamberTest::RunOnLoop(NotifyLoop(), [] { ExpectOn(EThread::kGui, "Gui()"); }); },
         "Gui\\(\\) runs on the GUI thread; called on the notification loop"},
        {"the work thread's rule on the GUI thread", [] { ExpectOn(EThread::kWork, "Work()"); },
         "Work\\(\\) runs on the work thread; called on the GUI thread"},
        {"the work thread's rule on the notification loop",
         [] { TamberTest::RunOnLoop(NotifyLoop(), [] { ExpectOn(EThread::kWork, "Work()"); }); },
         "Work\\(\\) runs on the work thread; called on the notification loop"},
        {"the notification loop's rule on another thread",
         [] { RunOnOwnThread([] { ExpectOn(EThread::kNotify, "Notify()"); }); },
         "Notify\\(\\) runs on the notification loop; called on another thread"},
        {"the pool's rule on the GUI thread", [] { ExpectOff(EThread::kGui, "Pool()"); },
         "Pool\\(\\) runs off the GUI thread; called on the GUI thread"},
    };
    for (const Case& stCase : aCases) {
        SCOPED_TRACE(stCase.pszName);
        // For the last case this matches "Thread rule broken: Pool() runs off the GUI thread;
        // called on the GUI thread (thread 123)." with whatever number the thread has.
        const std::string strReport = std::string("Thread rule broken: ") + stCase.pszReport + " \\(thread [0-9]+\\)\\.";
        // The pattern wants the report twice in standard error: first behind the prefix that
        // EchoLogLines prints, then once more without needing it.
        EXPECT_DEATH(
            {
                EchoLogLines();
                stCase.fnBreak();
            },
            "logged Fatal Tamber: " + strReport + ".*" + strReport);
    }
}

TEST_F(ThreadCheckTest, AStandInCountsOnlyOnItsThreadAndOnlyWhileItLasts) {
    {
        Tamber::ThreadCheck::CStandIn workStandIn(EThread::kWork);
        {
            Tamber::ThreadCheck::CStandIn notifyStandIn(EThread::kNotify);
            ExpectOn(EThread::kNotify, "Notify()");
        }
        ExpectOn(EThread::kWork, "Work()");
        // Still itself.
        ExpectOn(EThread::kGui, "Gui()");
        EXPECT_FALSE(Tamber::ThreadCheck::IsOn(EThread::kNotify));
        RunOnOwnThread([] { EXPECT_FALSE(Tamber::ThreadCheck::IsOn(EThread::kWork)); });
    }
    EXPECT_FALSE(Tamber::ThreadCheck::IsOn(EThread::kWork));
    EXPECT_DEATH(ExpectOn(EThread::kWork, "Work()"), "Work\\(\\) runs on the work thread; called on the GUI thread");
}

TEST_F(ThreadCheckTest, WhileAnApplicationExistsTheGuiThreadIsItsThread) {
    // The application is created away from the main thread, so the main thread stops counting as
    // the GUI thread. The main thread checks itself only after made is set, when the application
    // exists.
    EXPECT_DEATH(
        {
            std::promise<void> made;
            std::promise<void> end;
            std::thread appThread([&] {
                // QCoreApplication keeps references to argc and argv, so they must stay valid as
                // long as it does.
                static int s_iArgc = 1;
                static char s_szName[] = "thread-check-test";
                static char* s_apszArgv[] = {s_szName, nullptr};
                QCoreApplication app(s_iArgc, s_apszArgv);
                // If this check failed, the report would name AppThread() and not match the
                // expected MainThread().
                ExpectOn(EThread::kGui, "AppThread()");
                made.set_value();
                // Nobody sets this promise, so the application still exists when the main thread's
                // check ends the child.
                end.get_future().wait();
            });
            made.get_future().wait();
            ExpectOn(EThread::kGui, "MainThread()");
        },
        "MainThread\\(\\) runs on the GUI thread; called on another thread");
}

// Each entry point's own check, as the build compiles it.
void WorkThreadEntry() { TAMBER_DCHECK_ON_WORK_THREAD(); }

#if TAMBER_THREAD_CHECKS
TEST_F(ThreadCheckTest, TheMacroNamesItsFunctionWhenChecksAreOn) {
    ASSERT_TRUE(TamberTest::RunOnLoop(WorkThread(), [] { WorkThreadEntry(); }));
    // The function appears with its return type and unnamed namespace, as in "void
    // {anonymous}::WorkThreadEntry()", with braces and parentheses escaped for the regular
    // expression.
    EXPECT_DEATH(WorkThreadEntry(), "void \\{anonymous\\}::WorkThreadEntry\\(\\) runs on the work thread");
}
#else
// The test's own thread is not the work thread, so a check that was still active would abort here.
TEST_F(ThreadCheckTest, TheMacroIsEmptyWhenChecksAreOff) { WorkThreadEntry(); }
#endif

}  // namespace
