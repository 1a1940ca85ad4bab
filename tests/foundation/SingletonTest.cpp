/*
 * Checks that a singleton is built once when eight threads ask for it together, and that a later
 * call gets the finished object without locking the creation mutex. The first test keeps the
 * constructor busy until all the threads have arrived, and the second holds the mutex while
 * another thread calls Instance.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "foundation/Singleton.h"
#include "support/Wait.h"

namespace {

// Each test uses a type of its own: a singleton lives until the process ends.
std::atomic<int> g_iArrived{0};

struct CSlowToBuild {
    static std::atomic<int> s_iConstructed;
    static std::atomic<bool> s_bAllArrived;
    CSlowToBuild() {
        ++s_iConstructed;
        // Stay under construction until every caller has arrived at the getter.
        s_bAllArrived = TamberTest::WaitUntil([] { return g_iArrived.load() == 8; });
        // Assigned after the wait, so a caller let through too early would read 0 instead of 7.
        iValue = 7;
    }
    int iValue = 0;
};
std::atomic<int> CSlowToBuild::s_iConstructed{0};
std::atomic<bool> CSlowToBuild::s_bAllArrived{false};

TEST(Singleton, FirstCallsAtOnceBuildOneObject) {
    std::vector<CSlowToBuild*> vecSeen(8, nullptr);
    std::vector<int> vecValues(8, 0);
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop goes on changing it. Each thread writes only its
        // own elements, so the vectors need no lock.
        vecThreads.emplace_back([&, t] {
            ++g_iArrived;
            CSlowToBuild& object = Corvel::CSingleton<CSlowToBuild>::Instance();
            vecSeen[t] = &object;
            vecValues[t] = object.iValue;
        });
    }
    for (std::thread& thread : vecThreads) {
        thread.join();
    }
    EXPECT_TRUE(CSlowToBuild::s_bAllArrived.load());
    EXPECT_EQ(CSlowToBuild::s_iConstructed.load(), 1);
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(vecSeen[t], vecSeen[0]);
        EXPECT_EQ(vecValues[t], 7);  // a caller never sees the object half built
    }
}

struct CBuiltOnce {
    int iValue = 3;
};

TEST(Singleton, LaterCallsDoNotTakeTheCreationMutex) {
    CBuiltOnce& first = Corvel::CSingleton<CBuiltOnce>::Instance();
    boost::mutex& creationMutex = Corvel::details::CSingletonStatics<CBuiltOnce>::CreationMutex();
    creationMutex.lock();
    std::atomic<CBuiltOnce*> pSecond{nullptr};
    // If this call needed the mutex, pSecond would stay null until the wait gave up.
    std::thread caller([&] { pSecond = &Corvel::CSingleton<CBuiltOnce>::Instance(); });
    const bool bReturned = TamberTest::WaitUntil([&] { return pSecond.load() != nullptr; });
    // Unlocked before the join, so a caller stuck on the mutex fails the test instead of hanging
    // it.
    creationMutex.unlock();
    caller.join();
    EXPECT_TRUE(bReturned);
    EXPECT_EQ(pSecond.load(), &first);
}

}  // namespace
