/*
 * Checks that a sleep is divided by the shared speed-up and that a divisor below one is stored as
 * 1, timed with a steady clock that wall-clock changes cannot disturb.
 */
#include <chrono>
#include <gtest/gtest.h>

#include "corvel/SleepUtil.h"

namespace {

class SleepUtil : public ::testing::Test {
protected:
    // Puts the shared divisor back after each test, so that a leftover 1000 cannot shorten later
    // sleeps.
    ~SleepUtil() override { Corvel::SleepUtil::SetSpeedUp(1); }
};

TEST_F(SleepUtil, SpeedUpDividesTheSleep) {
    Corvel::SleepUtil::SetSpeedUp(1000);
    const auto start = std::chrono::steady_clock::now();
    Corvel::SleepUtil::SleepMs(30000);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // 30000 ms / 1000 = 30 ms; the upper limit is wide so that a slow machine still passes.
    EXPECT_GE(elapsed, std::chrono::milliseconds(30));
    EXPECT_LT(elapsed, std::chrono::milliseconds(15000));
}

TEST_F(SleepUtil, DivisorBelowOneMeansRealTime) {
    Corvel::SleepUtil::SetSpeedUp(0);
    EXPECT_EQ(Corvel::SleepUtil::GetSpeedUp(), 1);
    Corvel::SleepUtil::SetSpeedUp(-3);
    EXPECT_EQ(Corvel::SleepUtil::GetSpeedUp(), 1);
    const auto start = std::chrono::steady_clock::now();
    Corvel::SleepUtil::SleepMs(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

}  // namespace
