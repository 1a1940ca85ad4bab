/*
 * Checks that weak references turn invalid together with their owner, and how invalidation meets a
 * use in progress. A reference is tested through IsValid or held through a CScopedUse; Invalidate
 * waits for uses on other threads but not for those on its own.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "corvel/WeakReference.h"
#include "support/Wait.h"

namespace {

using Corvel::details::CWeakReference;
using Corvel::details::CWeakReferenceOwner;

TEST(WeakReference, DefaultIsNeverValid) {
    CWeakReference ref;
    EXPECT_FALSE(ref.IsValid());
    CWeakReference::CScopedUse use(ref);
    EXPECT_FALSE(use.IsValid());
}

TEST(WeakReference, InvalidateReachesEveryReferenceAndCopy) {
    CWeakReferenceOwner owner;
    EXPECT_FALSE(owner.HasRefs());
    CWeakReference ref = owner.GetRef();
    CWeakReference copy(ref);
    CWeakReference assigned;
    assigned = ref;
    EXPECT_TRUE(owner.HasRefs());
    EXPECT_TRUE(ref.IsValid());
    EXPECT_TRUE(copy.IsValid());
    EXPECT_TRUE(assigned.IsValid());

    owner.Invalidate();
    EXPECT_FALSE(ref.IsValid());
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(assigned.IsValid());
    // An invalidated owner stays invalid.
    EXPECT_FALSE(owner.GetRef().IsValid());
}

TEST(WeakReference, ReferenceOutlivesItsOwner) {
    CWeakReference ref;
    {
        CWeakReferenceOwner owner;
        ref = owner.GetRef();
        owner.Invalidate();
    }
    // Asked after the owner is destroyed, so the answer cannot depend on the owner's memory.
    EXPECT_FALSE(ref.IsValid());
}

TEST(WeakReference, InvalidateWaitsForAUseOnAnotherThread) {
    CWeakReferenceOwner owner;
    CWeakReference ref = owner.GetRef();
    std::atomic<bool> bInUse{false}, bRelease{false}, bUseEnded{false};
    std::thread user([&] {
        CWeakReference::CScopedUse use(ref);
        EXPECT_TRUE(use.IsValid());
        bInUse = true;
        EXPECT_TRUE(TamberTest::WaitUntil([&] { return bRelease.load(); }));
        // Set while the use is still held, so an Invalidate that truly waited must find it set.
        bUseEnded = true;
    });
    ASSERT_TRUE(TamberTest::WaitUntil([&] { return bInUse.load(); }));

    std::atomic<bool> bInvalidated{false};
    bool bUseEndedAtReturn = false;
    std::thread invalidator([&] {
        owner.Invalidate();
        // Read right after Invalidate returns; false here would mean that it did not wait for the
        // user thread.
        bUseEndedAtReturn = bUseEnded.load();
        bInvalidated = true;
    });
    // A new use cannot begin once the invalidation has started.
    ASSERT_TRUE(TamberTest::WaitUntil([&] { return !ref.IsValid(); }));
    EXPECT_FALSE(CWeakReference::CScopedUse(ref).IsValid());
    // The user has not been released yet, so Invalidate must still be waiting.
    EXPECT_FALSE(bInvalidated.load());

    bRelease = true;
    user.join();
    invalidator.join();
    EXPECT_TRUE(bUseEndedAtReturn);
}

TEST(WeakReference, InvalidateFromInsideAUseOnTheSameThreadDoesNotWait) {
    CWeakReferenceOwner owner;
    CWeakReference ref = owner.GetRef();
    // Both uses last until the test ends, so an Invalidate that waited for them would never
    // return.
    CWeakReference::CScopedUse outer(ref);
    CWeakReference::CScopedUse inner(ref);
    ASSERT_TRUE(inner.IsValid());
    owner.Invalidate();
    EXPECT_FALSE(ref.IsValid());
}

}  // namespace
