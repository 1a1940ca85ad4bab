/*
 * Checks that weak pointers give their target until its factory is invalidated, and null from then
 * on, copies included. Resetting one pointer affects that one alone. CTarget holds the factory
 * that its pointers come from, and CScopedUse is checked to see the same target or null as the
 * pointer it is made from.
 */
#include <gtest/gtest.h>

#include "foundation/WeakPtr.h"
#include "foundation/WeakPtrFactory.h"

namespace {

struct CTarget {
    CTarget() : factory(this) {}
    Corvel::CWeakPtrFactory<CTarget> factory;
};

TEST(WeakPtr, ReadsNullOnceItsFactoryIsInvalidated) {
    CTarget target;
    Corvel::CWeakPtr<CTarget> weak = target.factory.GetWeakPtr();
    Corvel::CWeakPtr<CTarget> copy(weak);
    EXPECT_EQ(weak.get(), &target);
    EXPECT_EQ(static_cast<CTarget*>(copy), &target);
    EXPECT_TRUE(target.factory.HasWeakPtrs());

    target.factory.InvalidateWeakPtrs();
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_EQ(static_cast<CTarget*>(weak), nullptr);
    // Invalidation lasts: a pointer requested afterwards reads null as well, although the target
    // is still alive.
    EXPECT_EQ(target.factory.GetWeakPtr().get(), nullptr);
}

TEST(WeakPtr, ResetReadsNullAtOnceAndLeavesOthersAlone) {
    CTarget target;
    Corvel::CWeakPtr<CTarget> weak = target.factory.GetWeakPtr();
    Corvel::CWeakPtr<CTarget> other = weak;
    weak.reset();
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(other.get(), &target);
    // Making a use from a reset pointer is allowed and gives null, so its holder must test get()
    // first.
    Corvel::CWeakPtr<CTarget>::CScopedUse use(weak);
    EXPECT_EQ(use.get(), nullptr);
}

TEST(WeakPtr, CopyReadsAsItsSource) {
    Corvel::CWeakPtr<CTarget> empty;
    // Copies a pointer that never had a factory behind it.
    Corvel::CWeakPtr<CTarget> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.get(), nullptr);

    CTarget target;
    Corvel::CWeakPtr<CTarget> assigned;
    assigned = target.factory.GetWeakPtr();
    EXPECT_EQ(assigned.get(), &target);
    Corvel::CWeakPtr<CTarget>::CScopedUse use(assigned);
    EXPECT_EQ(use.get(), &target);
}

}  // namespace
