#include <gtest/gtest.h>
#include <thread>

#include "tkv/TKV_Guard.h"

namespace {

// Whether some owner holds the mutex, seen from a thread of its own.
bool IsHeld(TKV_Mutex& mutex) {
    bool bHeld = true;
    std::thread probe([&] {
        if (mutex.TryLock() == 0) {
            bHeld = false;
            mutex.Unlock();
        }
    });
    probe.join();
    return bHeld;
}

TEST(TKV_Guard, HoldsTheMutexFromConstructionToDestruction) {
    TKV_Mutex mutex;
    {
        TKV_Guard guard(&mutex);
        EXPECT_TRUE(IsHeld(mutex));
    }
    EXPECT_FALSE(IsHeld(mutex));
}

TEST(TKV_Guard, ReleaseUnlocksOnceAndTheDestructorDoesNothingMore) {
    TKV_Mutex mutex;
    {
        TKV_Guard guard(&mutex);
        guard.Release();
        EXPECT_FALSE(IsHeld(mutex));
        guard.Release();
        ASSERT_EQ(mutex.Lock(), 0);  // ours now: an unlock by the guard's destructor would undo it
    }
    EXPECT_TRUE(IsHeld(mutex));
    EXPECT_EQ(mutex.Unlock(), 0);
}

// A guard on no mutex locks and unlocks nothing; a guard that took a null pointer by assignment
// no longer unlocks the mutex it held.
TEST(TKV_Guard, NullMutexIsIgnored) {
    TKV_Mutex mutex;
    TKV_Guard nullGuard(nullptr);
    {
        TKV_Guard guard(&mutex);
        guard = nullGuard;
        guard.Release();
    }
    EXPECT_TRUE(IsHeld(mutex));
    nullGuard.Release();
    EXPECT_TRUE(IsHeld(mutex));
    EXPECT_EQ(mutex.Unlock(), 0);
}

TEST(TKV_Guard, AssignmentCopiesThePointerOnly) {
    TKV_Mutex first, second;
    TKV_Guard guardFirst(&first);
    {
        TKV_Guard guardSecond(&second);
        guardSecond = guardFirst;
        EXPECT_TRUE(IsHeld(second));  // not unlocked by the assignment
        guardSecond.Release();        // releases first, the copied pointer
        EXPECT_FALSE(IsHeld(first));
        EXPECT_TRUE(IsHeld(second));
        EXPECT_EQ(second.Unlock(), 0);
    }
    // guardFirst still points at first and unlocks it once more when it goes.
    EXPECT_EQ(first.Lock(), 0);
}

// The copy takes the source's whole state: a copy of an unlocked mutex is a usable unlocked
// mutex, a copy of a locked one reads as held (and is not a mutex to use any more).
TEST(TKV_Mutex, AssignmentCopiesTheSourcesState) {
    for (const bool bSourceLocked : {false, true}) {
        SCOPED_TRACE(bSourceLocked ? "locked source" : "unlocked source");
        TKV_Mutex source, target;
        if (bSourceLocked) {
            ASSERT_EQ(source.Lock(), 0);
        }
        target = source;
        EXPECT_EQ(IsHeld(target), bSourceLocked);
        if (bSourceLocked) {
            EXPECT_EQ(source.Unlock(), 0);
        } else {
            EXPECT_EQ(target.Lock(), 0);
            EXPECT_TRUE(IsHeld(target));
            EXPECT_FALSE(IsHeld(source));
            EXPECT_EQ(target.Unlock(), 0);
        }
    }
}

}  // namespace
