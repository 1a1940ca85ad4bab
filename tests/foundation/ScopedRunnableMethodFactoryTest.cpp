/*
 * Checks method calls packed as tasks by a CScopedRunnableMethodFactory: they run in posting order
 * with their own argument copies, and do nothing once cancelled or once the owner has revoked
 * them. COwner makes the tasks and revokes them in its destructor, the notification loop runs
 * them, and static counters tell what happened after the owner is gone. The hard cases are an
 * owner deleted by its own call and one deleted on another thread while calls run. A last test
 * covers DispatchToMethod, which calls a member with the elements of a tuple.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "corvel/MessageLoopForNotify.h"
#include "foundation/DispatchToMethod.h"
#include "foundation/ScopedRunnableMethodFactory.h"
#include "support/LoopBlocker.h"
#include "support/Wait.h"

namespace {

Corvel::CMessageLoopForNotify& NotifyLoop() { return Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance(); }

// An argument that counts its live copies.
struct CArg {
    static std::atomic<int> s_iLive;
    explicit CArg(std::string strValue) : strValue(std::move(strValue)) { ++s_iLive; }
    // Declaring this copy constructor suppresses the implicit move, so moves become copies and are
    // counted too.
    CArg(const CArg& other) : strValue(other.strValue) { ++s_iLive; }
    ~CArg() { --s_iLive; }
    std::string strValue;
};
std::atomic<int> CArg::s_iLive{0};

// The factory comes first, as the observable wrap does in the plug-in's owners, so it is
// destroyed last: the owner revokes its calls first thing in its destructor.
class COwner {
private:
    Corvel::CScopedRunnableMethodFactory<COwner> m_factory;

public:
    COwner() : m_factory(this) {}
    // Done in the body, before m_vecValues is destroyed; a call running later would push into a
    // dead vector.
    ~COwner() { m_factory.RevokeAll(); }

    void Record(const CArg& arg) {
        m_vecValues.push_back(arg.strValue);
        ++s_iCalls;
    }
    // Runs the destructor, and so RevokeAll, from inside one of the calls being revoked. It leaves
    // s_iCalls alone.
    void DeleteSelf(const CArg&) { delete this; }

    Corvel::CCancelableTask* NewRecord(const CArg& arg) { return m_factory.NewRunnableMethod(&COwner::Record, arg); }
    Corvel::CCancelableTask* NewDeleteSelf() { return m_factory.NewRunnableMethod(&COwner::DeleteSelf, CArg("")); }

    std::vector<std::string> m_vecValues;  // touched on the loop only, while the owner lives
    // Static so that it can be read after the owner is deleted. It is not reset between tests, so
    // they compare it with a value taken beforehand.
    static std::atomic<int> s_iCalls;
};
std::atomic<int> COwner::s_iCalls{0};

TEST(QueuedCall, RunsInPostingOrderWithItsOwnArgumentCopy) {
    COwner owner;
    {
        // Keeps the three calls queued while arg is changed and the third argument is freed, so a
        // task that held a reference would show the wrong text.
        TamberTest::CLoopBlocker blocker;
        CArg arg("first");
        NotifyLoop().PostTask(owner.NewRecord(arg));
        arg.strValue = "second";
        NotifyLoop().PostTask(owner.NewRecord(arg));
        auto pGone = std::make_unique<CArg>("third");
        NotifyLoop().PostTask(owner.NewRecord(*pGone));
        pGone.reset();
    }
    ASSERT_TRUE(TamberTest::DrainNotifyLoop());
    EXPECT_EQ(owner.m_vecValues, (std::vector<std::string>{"first", "second", "third"}));
}

TEST(QueuedCall, CallForADestroyedObjectDoesNothingAndFreesItsArgument) {
    const int iLiveBefore = CArg::s_iLive.load();
    const int iCallsBefore = COwner::s_iCalls.load();
    {
        TamberTest::CLoopBlocker blocker;
        auto* pOwner = new COwner;
        NotifyLoop().PostTask(pOwner->NewRecord(CArg("never")));
        EXPECT_EQ(CArg::s_iLive.load(), iLiveBefore + 1);  // only the task's copy is left
        delete pOwner;
    }
    ASSERT_TRUE(TamberTest::DrainNotifyLoop());
    EXPECT_EQ(COwner::s_iCalls.load(), iCallsBefore);
    EXPECT_EQ(CArg::s_iLive.load(), iLiveBefore);
}

TEST(QueuedCall, CancelledCallDoesNothing) {
    COwner owner;
    Corvel::CCancelableTask* pTask = owner.NewRecord(CArg("cancelled"));
    // Cancelled and run by hand on this thread, without the loop; as the task is never posted, the
    // test deletes it.
    pTask->Cancel();
    pTask->Run();
    delete pTask;
    EXPECT_TRUE(owner.m_vecValues.empty());

    // The same steps without Cancel record the value, so the empty result above was due to the
    // cancelling.
    pTask = owner.NewRecord(CArg("run"));
    pTask->Run();
    delete pTask;
    EXPECT_EQ(owner.m_vecValues, (std::vector<std::string>{"run"}));
}

TEST(QueuedCall, ObjectDestroyedFromInsideItsOwnCallDoesNotHang) {
    auto* pOwner = new COwner;
    const int iCallsBefore = COwner::s_iCalls.load();
    {
        // Without the blocker the first call could delete pOwner before the second line uses it to
        // make its task.
        TamberTest::CLoopBlocker blocker;
        NotifyLoop().PostTask(pOwner->NewDeleteSelf());
        NotifyLoop().PostTask(pOwner->NewRecord(CArg("after")));
    }
    ASSERT_TRUE(TamberTest::DrainNotifyLoop());
    // DeleteSelf does not count itself, so an unchanged number means the call queued behind it was
    // dropped.
    EXPECT_EQ(COwner::s_iCalls.load(), iCallsBefore);
}

TEST(QueuedCall, OwnerDestroyedOnAnotherThreadWhileItsCallsRun) {
    for (int round = 0; round < 30; ++round) {
        auto* pOwner = new COwner;
        for (int i = 0; i < 200; ++i) {
            NotifyLoop().PostTask(pOwner->NewRecord(CArg("call " + std::to_string(i))));
        }
        const int iCallsBefore = COwner::s_iCalls.load();
        // Written by the destroyer thread and read after join, which orders the two, so it need
        // not be atomic.
        int iCallsAtDestruction = 0;
        std::thread destroyer([&] {
            if (round % 2 == 1) {
                // Half the rounds destroy it in the middle of its calls, half before the first.
                TamberTest::WaitUntil([&] { return COwner::s_iCalls.load() > iCallsBefore; });
            }
            delete pOwner;
            // Read straight after the destructor. A call still in progress at that moment would
            // raise the counter later and fail the comparison below.
            iCallsAtDestruction = COwner::s_iCalls.load();
        });
        destroyer.join();
        // Lets the loop go through the tasks that are left, so a call that wrongly got through has
        // happened before the count is compared.
        ASSERT_TRUE(TamberTest::DrainNotifyLoop());
        // Once the destructor has returned, no call reaches the object.
        EXPECT_EQ(COwner::s_iCalls.load(), iCallsAtDestruction);
    }
}

// A member reached through a second base needs the object pointer adjusted.
struct CFirstBase {
    virtual ~CFirstBase() {}
    int m_iFirst = 1;
};
struct CSecondBase {
    void Take(const int& iValue, const std::string& strText) {
        pSeenThis = this;
        iSeen = iValue;
        strSeen = strText;
    }
    CSecondBase* pSeenThis = nullptr;
    int iSeen = 0;
    std::string strSeen;
};
// CSecondBase lies behind CFirstBase, so its address differs from that of the whole object.
struct CBoth : CFirstBase, CSecondBase {};

TEST(DispatchToMethod, CallsTheMemberOnTheAdjustedObjectWithTheTuplesElements) {
    CBoth both;
    // Take belongs to CSecondBase, so &CBoth::Take is a pointer to a member of that base although
    // the object is passed as a CBoth.
    Corvel::DispatchToMethod(&both, &CBoth::Take, std::make_tuple(7, std::string("seven")));
    EXPECT_EQ(both.pSeenThis, static_cast<CSecondBase*>(&both));
    // Makes sure the two addresses really differ; if they were equal, the check above would pass
    // without any adjustment.
    EXPECT_NE(static_cast<void*>(both.pSeenThis), static_cast<void*>(&both));
    EXPECT_EQ(both.iSeen, 7);
    EXPECT_EQ(both.strSeen, "seven");
}

}  // namespace
