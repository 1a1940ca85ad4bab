#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/RefCountedThreadSafe.h"
#include "foundation/ScopedRefPtr.h"

namespace {

// A counted base with a virtual destructor and a derived class that records its destruction,
// as the entity and the server are.
class CBase : public Corvel::CRefCountedThreadSafe<CBase> {
public:
    // Virtual because a CBase handle may drop the last reference; without it that deletion would
    // be undefined for a CDerived.
    virtual ~CBase() {}
};

class CDerived : public CBase {
public:
    explicit CDerived(int* pDestroyed) : m_pDestroyed(pDestroyed) {}
    ~CDerived() override { ++*m_pDestroyed; }

private:
    // Points at a counter of the test, which must outlive the object because the destructor writes
    // to it.
    int* m_pDestroyed;
};

TEST(ScopedRefPtr, LastReleaseDeletesThroughTheMostDerivedDestructor) {
    int iDestroyed = 0;
    {
        Corvel::CScopedRefPtr<CDerived> first(new CDerived(&iDestroyed));
        EXPECT_TRUE(first->HasOneRef());
        {
            // These two handles, one of them of the base type, raise the count from 1 to 3; the
            // end of the scope brings it back to 1.
            Corvel::CScopedRefPtr<CBase> asBase(first);
            Corvel::CScopedRefPtr<CDerived> copy(first);
            EXPECT_FALSE(first->HasOneRef());
        }
        EXPECT_EQ(iDestroyed, 0);
        EXPECT_TRUE(first->HasOneRef());
    }
    EXPECT_EQ(iDestroyed, 1);

    Corvel::CScopedRefPtr<CBase>* pLastHandle = new Corvel::CScopedRefPtr<CBase>(new CDerived(&iDestroyed));
    delete pLastHandle;  // the base handle deletes the derived object
    EXPECT_EQ(iDestroyed, 2);
}

TEST(ScopedRefPtr, SelfAssignmentAndAssigningTheSameObjectKeepIt) {
    int iDestroyed = 0;
    Corvel::CScopedRefPtr<CDerived> handle(new CDerived(&iDestroyed));
    Corvel::CScopedRefPtr<CDerived>& alias = handle;
    // The count is 1 here. An assignment that released the old object before taking the new one
    // would reach 0 and delete the object it is about to keep.
    handle = alias;
    EXPECT_EQ(iDestroyed, 0);
    EXPECT_TRUE(handle->HasOneRef());

    Corvel::CScopedRefPtr<CDerived> other(handle);
    handle = other;
    // A raw pointer can be wrapped again because the count lives in the object, not in the handle.
    handle = other.get();
    EXPECT_EQ(iDestroyed, 0);
    // Takes the count from 2 to 1, so the check below fails if one of the assignments above kept a
    // reference too many.
    other = nullptr;
    EXPECT_TRUE(handle->HasOneRef());
}

TEST(ScopedRefPtr, AssignmentReleasesTheOldObject) {
    int iFirstDestroyed = 0, iSecondDestroyed = 0;
    Corvel::CScopedRefPtr<CDerived> handle(new CDerived(&iFirstDestroyed));
    handle = new CDerived(&iSecondDestroyed);
    EXPECT_EQ(iFirstDestroyed, 1);
    EXPECT_EQ(iSecondDestroyed, 0);
    Corvel::CScopedRefPtr<CDerived> other;
    // An empty handle on the right still releases what the left one held.
    handle = other;
    EXPECT_EQ(iSecondDestroyed, 1);
    EXPECT_EQ(handle.get(), nullptr);
}

// Deleted by an assignment to the handle that held it, it reads that handle in its destructor
// (as a deleted server may reach the map that held it).
class CHandleReader : public CBase {
public:
    CHandleReader(const Corvel::CScopedRefPtr<CBase>* pHandle, std::optional<const CBase*>* pSeen)
        : m_pHandle(pHandle), m_pSeen(pSeen) {}
    ~CHandleReader() override { *m_pSeen = m_pHandle->get(); }

private:
    const Corvel::CScopedRefPtr<CBase>* m_pHandle;
    std::optional<const CBase*>* m_pSeen;
};

TEST(ScopedRefPtr, AnObjectDeletedByAnAssignmentSeesTheHandlesNewValue) {
    int iDestroyed = 0;
    Corvel::CScopedRefPtr<CBase> newObject(new CDerived(&iDestroyed));
    struct Case {
        const char* pszName;
        std::function<void(Corvel::CScopedRefPtr<CBase>&)> assign;
        const CBase* pExpected;
    };
    const std::vector<Case> vecCases = {
        {"a plain pointer", [&](Corvel::CScopedRefPtr<CBase>& handle) { handle = newObject.get(); }, newObject.get()},
        {"another handle", [&](Corvel::CScopedRefPtr<CBase>& handle) { handle = newObject; }, newObject.get()},
        {"null", [](Corvel::CScopedRefPtr<CBase>& handle) { handle = nullptr; }, nullptr},
    };
    for (const Case& testCase : vecCases) {
        SCOPED_TRACE(testCase.pszName);
        Corvel::CScopedRefPtr<CBase> handle;
        std::optional<const CBase*> seen;
        handle = new CHandleReader(&handle, &seen);
        testCase.assign(handle);
        ASSERT_TRUE(seen.has_value()) << "not deleted by the assignment";
        EXPECT_EQ(*seen, testCase.pExpected);
    }
    EXPECT_EQ(iDestroyed, 0);
}

TEST(ScopedRefPtr, NullHandlesReleaseNothing) {
    Corvel::CScopedRefPtr<CDerived> empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.get(), nullptr);
    Corvel::CScopedRefPtr<CDerived> copy(empty);
    copy = empty;
    copy = nullptr;
    Corvel::CScopedRefPtr<CDerived> fromNull(static_cast<CDerived*>(nullptr));
    EXPECT_FALSE(fromNull);
}

TEST(ScopedRefPtr, ContainersReleaseWhatTheyErase) {
    int iDestroyed = 0;
    std::map<std::string, Corvel::CScopedRefPtr<CDerived>> mapServers;
    mapServers["a"] = new CDerived(&iDestroyed);
    mapServers["b"] = new CDerived(&iDestroyed);
    // Once the initializer list is gone, the object under "a" has two holders, the map and the
    // vector.
    std::vector<Corvel::CScopedRefPtr<CDerived>> vecHandedOut{mapServers["a"]};
    mapServers.erase("a");
    EXPECT_EQ(iDestroyed, 0);  // the vector still holds it
    vecHandedOut.clear();
    EXPECT_EQ(iDestroyed, 1);
    mapServers.clear();
    EXPECT_EQ(iDestroyed, 2);
}

TEST(ScopedRefPtr, HandlesCopiedAndDroppedOnManyThreadsDeleteOnce) {
    // Atomic because the last release, and so the destructor, may run on different threads.
    std::atomic<int> iDestroyed{0};
    class CShared : public CBase {
    public:
        explicit CShared(std::atomic<int>* pDestroyed) : m_pDestroyed(pDestroyed) {}
        ~CShared() override { ++*m_pDestroyed; }
        int m_iPayload = 42;

    private:
        std::atomic<int>* m_pDestroyed;
    };
    for (int round = 0; round < 20; ++round) {
        Corvel::CScopedRefPtr<CShared> handle(new CShared(&iDestroyed));
        std::vector<std::thread> vecThreads;
        for (int t = 0; t < 4; ++t) {
            // The captured copy is made on this thread while handle still holds the object, so the
            // count cannot reach 0 before a thread has its own reference. The lambda is mutable so
            // that it can drop that copy itself.
            vecThreads.emplace_back([copy = handle]() mutable {
                for (int i = 0; i < 1000; ++i) {
                    Corvel::CScopedRefPtr<CShared> local(copy);
                    EXPECT_EQ(local->m_iPayload, 42);
                }
                copy = nullptr;
            });
        }
        // Dropped while the threads may still be copying, so the last release can fall to this
        // thread or to one of the four.
        handle = nullptr;
        for (std::thread& thread : vecThreads) {
            thread.join();
        }
    }
    // Twenty rounds make one object each: a lower number would be a leak, a higher one a double
    // deletion.
    EXPECT_EQ(iDestroyed.load(), 20);
}

}  // namespace
