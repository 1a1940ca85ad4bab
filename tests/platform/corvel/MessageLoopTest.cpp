/*
 * Drives a worker-thread message loop through posting order, task deletion, stop and restart,
 * delayed tasks and calls from its own thread, then the shared notification loop. Posting hands a
 * heap-allocated task to the loop, which deletes it whether it ran, was refused or was still
 * pending at a stop. The tasks therefore report through variables owned by the test, which must
 * outlive them. Where a test needs tasks to stay queued, a gate task blocks the loop's thread
 * first. Plain vectors filled by the loop are read only after it went idle or stopped.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

#include "corvel/MessageLoopForNotify.h"
#include "corvel/MessageLoopWorkThread.h"
#include "support/Wait.h"

namespace {

// An upper bound for waits that normally end at once; reaching it fails the test.
constexpr int kTimeoutMs = 20000;

// Counts its runs and its deletion; records its id in a shared order.
class CRecordTask : public Corvel::CTask {
public:
    CRecordTask(int iId, std::vector<int>* pOrder, std::atomic<int>* pDeleted)
        : m_iId(iId), m_pOrder(pOrder), m_pDeleted(pDeleted) {}
    // The counter is atomic because a refused task is deleted on the posting thread, while one
    // that ran is deleted on the loop's side.
    ~CRecordTask() override { ++*m_pDeleted; }
    void Run() override { m_pOrder->push_back(m_iId); }

private:
    int m_iId;
    std::vector<int>* m_pOrder;  // touched by the loop's thread only
    std::atomic<int>* m_pDeleted;
};

// Blocks the loop until opened.
class CGate {
public:
    // The flag is set under the mutex and stays set, so an Open that comes before Wait is not
    // lost.
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bOpen = true;
        m_cv.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is checked before sleeping and after each wakeup, so a spurious wakeup
        // does not let the loop through.
        m_cv.wait(lock, [&] { return m_bOpen; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bOpen = false;
};

// Raises its flag before it blocks: once the flag is seen, the loop's thread is held, and whatever
// is posted next stays queued until the gate opens.
class CGateTask : public Corvel::CTask {
public:
    CGateTask(CGate* pGate, std::atomic<bool>* pEntered) : m_pGate(pGate), m_pEntered(pEntered) {}
    void Run() override {
        *m_pEntered = true;
        m_pGate->Wait();
    }

private:
    CGate* m_pGate;
    std::atomic<bool>* m_pEntered;
};

TEST(MessageLoop, RunsTasksInPostingOrderAndDeletesThem) {
    Corvel::CMessageLoopWorkThread loop;
    ASSERT_TRUE(loop.Start());
    std::vector<int> vecOrder;
    std::atomic<int> iDeleted{0};
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(loop.PostTask(new CRecordTask(i, &vecOrder, &iDeleted)));
    }
    // Also makes vecOrder readable here: the loop's thread has finished writing to it.
    ASSERT_TRUE(loop.WaitForIdle(kTimeoutMs));
    ASSERT_EQ(vecOrder.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(vecOrder[i], i);
    }
    EXPECT_EQ(iDeleted.load(), 1000);
    loop.Stop();
}

TEST(MessageLoop, TasksFromSeveralProducersKeepEachProducersOrder) {
    Corvel::CMessageLoopWorkThread loop;
    ASSERT_TRUE(loop.Start());
    std::vector<int> vecOrder;
    std::atomic<int> iDeleted{0};
    std::vector<std::thread> vecProducers;
    for (int p = 0; p < 4; ++p) {
        vecProducers.emplace_back([&, p] {
            for (int i = 0; i < 500; ++i) {
                // The id carries the producer and its position: 3042 is item 42 of producer 3.
                // This works while each producer posts fewer than 1000.
                loop.PostTask(new CRecordTask(p * 1000 + i, &vecOrder, &iDeleted));
            }
        });
    }
    for (std::thread& producer : vecProducers) {
        producer.join();
    }
    ASSERT_TRUE(loop.WaitForIdle(kTimeoutMs));
    ASSERT_EQ(vecOrder.size(), 2000u);
    // Position 0 must count as an advance, so the last seen position starts at -1.
    int aLast[4] = {-1, -1, -1, -1};
    for (int iId : vecOrder) {
        // Checks only the order within one producer; how the four are interleaved is left open.
        ASSERT_GT(iId % 1000, aLast[iId / 1000]);
        aLast[iId / 1000] = iId % 1000;
    }
    loop.Stop();
}

TEST(MessageLoop, StopDeletesTasksNeverRun) {
    Corvel::CMessageLoopWorkThread loop;
    ASSERT_TRUE(loop.Start());
    CGate gate;
    std::atomic<bool> bEntered{false};
    std::vector<int> vecOrder;
    std::atomic<int> iDeleted{0};
    ASSERT_TRUE(loop.PostTask(new CGateTask(&gate, &bEntered)));
    // Without this wait, the stop could arrive before the gate task has begun to run.
    ASSERT_TRUE(TamberTest::WaitUntil([&] { return bEntered.load(); }));
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(loop.PostTask(new CRecordTask(i, &vecOrder, &iDeleted)));
    }

    // On a thread of its own, so that this one can go on to open the gate while Stop waits for the
    // blocked task.
    std::thread stopper([&] { loop.Stop(); });
    // IsRunning turns false while the gate task still holds the loop, which opens a window for
    // posting to a stopping loop.
    ASSERT_TRUE(TamberTest::WaitUntil([&] { return !loop.IsRunning(); }));
    // Refused once stopping, and deleted at once.
    EXPECT_FALSE(loop.PostTask(new CRecordTask(99, &vecOrder, &iDeleted)));
    // Just the refused task; the ten queued ones are still waiting behind the gate.
    EXPECT_EQ(iDeleted.load(), 1);
    gate.Open();
    stopper.join();

    EXPECT_TRUE(vecOrder.empty());
    // The ten pending tasks and the refused one. The gate task has no part in this count.
    EXPECT_EQ(iDeleted.load(), 11);
}

TEST(MessageLoop, NeverStartedLoopIsHarmless) {
    std::atomic<int> iDeleted{0};
    std::vector<int> vecOrder;
    {
        // The block also covers the destructor of a loop that never had a thread.
        Corvel::CMessageLoopWorkThread loop;
        loop.Stop();
        EXPECT_FALSE(loop.IsRunning());
        EXPECT_FALSE(loop.PostTask(new CRecordTask(1, &vecOrder, &iDeleted)));
        // False although nothing is queued: a loop that does not run is not reported as idle.
        EXPECT_FALSE(loop.WaitForIdle(10));
        EXPECT_FALSE(loop.PostTask(nullptr));
    }
    // Only one real task was posted; it was refused, yet still deleted.
    EXPECT_EQ(iDeleted.load(), 1);
    EXPECT_TRUE(vecOrder.empty());
}

TEST(MessageLoop, StartsAgainAfterStopAndRefusesASecondStart) {
    Corvel::CMessageLoopWorkThread loop;
    std::vector<int> vecOrder;
    std::atomic<int> iDeleted{0};
    ASSERT_TRUE(loop.Start());
    // The refusal must leave the running loop as it was: the task posted next has to run.
    EXPECT_FALSE(loop.Start());
    loop.PostTask(new CRecordTask(1, &vecOrder, &iDeleted));
    ASSERT_TRUE(loop.WaitForIdle(kTimeoutMs));
    loop.Stop();
    // A second Stop in a row does nothing, and the Start after it must still succeed.
    loop.Stop();
    ASSERT_TRUE(loop.Start());
    loop.PostTask(new CRecordTask(2, &vecOrder, &iDeleted));
    ASSERT_TRUE(loop.WaitForIdle(kTimeoutMs));
    EXPECT_EQ(vecOrder, (std::vector<int>{1, 2}));
}

TEST(MessageLoop, DestructorStopsAndDeletesPendingTasks) {
    std::atomic<int> iDeleted{0};
    std::vector<int> vecOrder;
    CGate gate;
    std::atomic<bool> bEntered{false};
    std::thread opener;
    {
        Corvel::CMessageLoopWorkThread loop;
        ASSERT_TRUE(loop.Start());
        loop.PostTask(new CGateTask(&gate, &bEntered));
        ASSERT_TRUE(TamberTest::WaitUntil([&] { return bEntered.load(); }));
        loop.PostTask(new CRecordTask(1, &vecOrder, &iDeleted));
        // The loop's destructor cannot finish while the gate is shut, so the loop still exists
        // whenever this thread asks IsRunning. The gate opens only after the last such call.
        opener = std::thread([&] {
            EXPECT_TRUE(TamberTest::WaitUntil([&] { return !loop.IsRunning(); }));
            gate.Open();
        });
    }
    opener.join();
    EXPECT_TRUE(vecOrder.empty());
    EXPECT_EQ(iDeleted.load(), 1);
}

TEST(MessageLoop, WaitForIdleOnTheLoopsOwnThreadAnswersFalse) {
    Corvel::CMessageLoopWorkThread loop;
    ASSERT_TRUE(loop.Start());
    struct CAskTask : Corvel::CTask {
        Corvel::CMessageLoopWorkThread* pLoop;
        std::atomic<int>* pAnswer;
        // Packs two answers in one number: 1 for a successful wait, 2 for being on the loop's
        // thread. The expected 2 is 0 + 2. A task waiting for its own loop to go idle would be
        // waiting for itself.
        void Run() override { *pAnswer = (pLoop->WaitForIdle(10) ? 1 : 0) + (pLoop->IsCurrentThread() ? 2 : 0); }
    };
    std::atomic<int> iAnswer{-1};
    auto* pTask = new CAskTask;
    pTask->pLoop = &loop;
    pTask->pAnswer = &iAnswer;
    loop.PostTask(pTask);
    ASSERT_TRUE(loop.WaitForIdle(kTimeoutMs));
    EXPECT_EQ(iAnswer.load(), 2);
    EXPECT_FALSE(loop.IsCurrentThread());
}

// Runs until its countdown reaches zero, recording when each run happened.
class CCountdownTask : public Corvel::CDelayTask {
public:
    // iRuns must be at least 1: from 0 the first run would count down to -1 and pass the zero that
    // ends the task.
    CCountdownTask(int iRuns, std::vector<std::chrono::steady_clock::time_point>* pRunTimes,
                   std::atomic<bool>* pDeleted)
        : m_iLeft(iRuns), m_pRunTimes(pRunTimes), m_pDeleted(pDeleted) {}
    ~CCountdownTask() override { *m_pDeleted = true; }
    void Run() override {
        m_pRunTimes->push_back(std::chrono::steady_clock::now());
        // Clearing the flag inside Run makes this the last run, after which the loop deletes the
        // task. From 3 the count goes 2, 1, 0, so there are three runs.
        if (--m_iLeft == 0) {
            SetStillDelay(false);
        }
    }

private:
    int m_iLeft;
    std::vector<std::chrono::steady_clock::time_point>* m_pRunTimes;
    std::atomic<bool>* m_pDeleted;
};

TEST(MessageLoop, DelayedTaskRunsAgainAtTheIntervalWhileStillDelayed) {
    Corvel::CMessageLoopWorkThread loop;
    ASSERT_TRUE(loop.Start());
    std::vector<std::chrono::steady_clock::time_point> vecRunTimes;
    std::atomic<bool> bDeleted{false};
    auto* pTask = new CCountdownTask(3, &vecRunTimes, &bDeleted);
    EXPECT_TRUE(pTask->IsStillDelay());
    ASSERT_TRUE(loop.PostDelayTask(pTask));
    // Waits for the deletion and not for idle, since the loop counts as idle between the re-runs.
    ASSERT_TRUE(TamberTest::WaitUntil([&] { return bDeleted.load(); }));
    loop.Stop();

    ASSERT_EQ(vecRunTimes.size(), 3u);
    for (size_t i = 1; i < vecRunTimes.size(); ++i) {
        // Only a lower bound: a busy machine may stretch the gaps but must not shorten them.
        EXPECT_GE(vecRunTimes[i] - vecRunTimes[i - 1],
                  std::chrono::milliseconds(Corvel::CMessageLoopBase::kDelayTaskIntervalMs));
    }
}

TEST(MessageLoop, OtherTasksRunBetweenTheRunsOfADelayedTask) {
    Corvel::CMessageLoopWorkThread loop;
    ASSERT_TRUE(loop.Start());
    std::vector<std::chrono::steady_clock::time_point> vecRunTimes;
    std::atomic<bool> bDeleted{false};
    // Far more runs than can happen during the test, so the task is still being delayed when the
    // loop stops.
    loop.PostDelayTask(new CCountdownTask(1000, &vecRunTimes, &bDeleted));
    // The first run belongs to WaitForIdle's count; the re-runs do not hold it up.
    ASSERT_TRUE(loop.WaitForIdle(kTimeoutMs));
    std::vector<int> vecOrder;
    std::atomic<int> iDeleted{0};
    loop.PostTask(new CRecordTask(7, &vecOrder, &iDeleted));
    ASSERT_TRUE(loop.WaitForIdle(kTimeoutMs));
    EXPECT_EQ(iDeleted.load(), 1);
    EXPECT_FALSE(bDeleted.load());
    loop.Stop();
    EXPECT_TRUE(bDeleted.load());  // still delayed at the stop: deleted with the loop's tasks
    EXPECT_LT(vecRunTimes.size(), 1000u);
}

TEST(MessageLoop, LoopDestroyedFromItsOwnTaskEndsCleanly) {
    struct CDestroyLoopTask : Corvel::CTask {
        Corvel::CMessageLoopWorkThread* pLoop;
        std::atomic<bool>* pDone;
        // Set when the task is deleted, so the wait below shows that the task is still disposed of
        // although its own Run destroyed the loop.
        ~CDestroyLoopTask() override { *pDone = true; }
        void Run() override { delete pLoop; }
    };
    auto* pLoop = new Corvel::CMessageLoopWorkThread;
    ASSERT_TRUE(pLoop->Start());
    std::atomic<bool> bDone{false};
    auto* pTask = new CDestroyLoopTask;
    pTask->pLoop = pLoop;
    pTask->pDone = &bDone;
    // From here on the loop may be gone at any moment, so pLoop must not be used again.
    pLoop->PostTask(pTask);
    EXPECT_TRUE(TamberTest::WaitUntil([&] { return bDone.load(); }));
}

TEST(NotifyLoop, IsOneRunningLoopThatTestsCanDrain) {
    Corvel::CMessageLoopForNotify& loop = Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance();
    EXPECT_EQ(&loop, &Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance());
    // Nothing is started here: the shared instance must already be running when it is handed out.
    ASSERT_TRUE(loop.IsRunning());
    std::vector<int> vecOrder;
    std::atomic<int> iDeleted{0};
    for (int i = 0; i < 100; ++i) {
        loop.PostTask(new CRecordTask(i, &vecOrder, &iDeleted));
    }
    // Drained, not stopped, because other tests in the process use the same loop.
    ASSERT_TRUE(TamberTest::DrainNotifyLoop());
    EXPECT_EQ(vecOrder.size(), 100u);
    EXPECT_EQ(iDeleted.load(), 100);
}

}  // namespace
