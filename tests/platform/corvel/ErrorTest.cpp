/*
 * Pins the last error as a per-thread value: a store on one thread is neither seen nor overwritten
 * by another, and within a thread the newest store wins.
 */
#include <gtest/gtest.h>
#include <thread>

#include "corvel/Error.h"

namespace {

using Corvel::Error::ErrorCode;

TEST(LastError, IsKeptPerThread) {
    Corvel::Error::SetLastError(ErrorCode{1, 2});

    // Neither kNoError nor a stored value, so the check fails if the thread leaves it untouched.
    ErrorCode stSeenByOther{-1, -1};
    std::thread other([&] {
        stSeenByOther = Corvel::Error::GetLastError();
        Corvel::Error::SetLastError(ErrorCode{3, 4});
    });
    other.join();

    EXPECT_EQ(stSeenByOther, Corvel::Error::kNoError);
    EXPECT_EQ(Corvel::Error::GetLastError(), (ErrorCode{1, 2}));
}

TEST(LastError, LastValueStoredWinsAndKeepsSignedValues) {
    Corvel::Error::SetLastError(ErrorCode{5, 6});
    Corvel::Error::SetLastError(ErrorCode{-5, INT32_MIN});
    EXPECT_EQ(Corvel::Error::GetLastError(), (ErrorCode{-5, INT32_MIN}));
}

}  // namespace
