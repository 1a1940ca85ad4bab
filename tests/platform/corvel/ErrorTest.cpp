/*
 * Checks that the last error is stored separately for each thread and that a newer value replaces
 * both numbers of the older one.
 */
#include <gtest/gtest.h>
#include <thread>

#include "corvel/Error.h"

namespace {

using Corvel::Error::ErrorCode;

TEST(LastError, IsKeptPerThread) {
    Corvel::Error::SetLastError(ErrorCode{17, 7});

    // Starts as a value that the new thread must overwrite with its initial zeros.
    ErrorCode stSeenByOther{-1, -1};
    std::thread other([&] {
        stSeenByOther = Corvel::Error::GetLastError();
        Corvel::Error::SetLastError(ErrorCode{0, 118});
    });
    other.join();

    EXPECT_EQ(stSeenByOther, (ErrorCode{0, 0}));
    EXPECT_EQ(Corvel::Error::GetLastError(), (ErrorCode{17, 7}));
}

TEST(LastError, LastValueStoredWinsAndKeepsSignedValues) {
    Corvel::Error::SetLastError(ErrorCode{0, 103});
    Corvel::Error::SetLastError(ErrorCode{-5, INT32_MIN});
    EXPECT_EQ(Corvel::Error::GetLastError(), (ErrorCode{-5, INT32_MIN}));
}

}  // namespace
