/*
 * Checks that the count starts at zero and that Release answers true just for the call that brings
 * it back there, first on one thread and then with eight threads counting at once.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "corvel/RefCountedThreadSafeBase.h"

namespace {

class CCounted : public Corvel::details::CRefCountedThreadSafeBase {};

TEST(RefCountedThreadSafeBase, ReleaseAnswersTrueOnlyAtZero) {
    CCounted counted;
    EXPECT_FALSE(counted.HasOneRef());
    counted.AddRef();
    EXPECT_TRUE(counted.HasOneRef());
    counted.AddRef();
    EXPECT_FALSE(counted.HasOneRef());
    EXPECT_FALSE(counted.Release());
    EXPECT_TRUE(counted.Release());
}

TEST(RefCountedThreadSafeBase, ConcurrentCountingReachesZeroExactlyOnce) {
    CCounted counted;
    // This reference lasts until the threads are joined, so the count stays between 1 and 9 and no
    // Release on a thread may answer true.
    counted.AddRef();
    std::atomic<int> iZeroes{0};
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < 8; ++t) {
        vecThreads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                counted.AddRef();
                if (counted.Release()) {
                    ++iZeroes;
                }
            }
        });
    }
    for (std::thread& thread : vecThreads) {
        thread.join();
    }
    EXPECT_EQ(iZeroes.load(), 0);
    EXPECT_TRUE(counted.Release());
}

}  // namespace
