/*
 * Checks that the plug-in's worker thread, reached as a singleton, is stopped at first and then
 * runs posted tasks one after another, in order, on a thread other than the poster's. The tasks
 * write to locals of the test, so the test waits for idle and stops the thread before it reads
 * them.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"

namespace {

class CRecordTask : public Corvel::CTask {
public:
    CRecordTask(int iId, std::vector<int>* pOrder, std::atomic<bool>* pOffCaller, std::thread::id caller)
        : m_iId(iId), m_pOrder(pOrder), m_pOffCaller(pOffCaller), m_caller(caller) {}
    void Run() override {
        m_pOrder->push_back(m_iId);
        if (std::this_thread::get_id() == m_caller) {
            *m_pOffCaller = false;
        }
    }

private:
    int m_iId;
    // Has no lock of its own: it relies on tasks running one at a time and on the test reading
    // only after Stop.
    std::vector<int>* m_pOrder;
    std::atomic<bool>* m_pOffCaller;
    std::thread::id m_caller;
};

TEST(PluginWorkThread, SingletonStartsStoppedThenRunsTasksInOrderOffTheCaller) {
    Tamber::CPluginWorkThread& thread = Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance();
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_TRUE(thread.Start());
    std::vector<int> vecOrder;
    std::atomic<bool> bOffCaller{true};
    for (int i = 0; i < 50; ++i) {
        // The caller's id is taken here, on the posting thread, for Run to compare with its own.
        thread.PostTask(new CRecordTask(i, &vecOrder, &bOffCaller, std::this_thread::get_id()));
    }
    ASSERT_TRUE(thread.WaitForIdle(20000));
    thread.Stop();
    ASSERT_EQ(vecOrder.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(vecOrder[i], i);
    }
    EXPECT_TRUE(bOffCaller.load());
    EXPECT_EQ(&thread, &Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance());
}

}  // namespace
