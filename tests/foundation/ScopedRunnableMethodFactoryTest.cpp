/*
 * Covers calls that an object queues on the notification loop, and what becomes of them when the
 * object is deleted first, deletes itself inside a call or is deleted on another thread. The tests
 * hold the loop with a CLoopBlocker while they post tasks, let it go, wait in DrainNotifyLoop and
 * then read the results. Counters that have to be read after an owner is gone live outside it, as
 * statics or in a separate state object. The last test needs no loop and calls DispatchToMethod
 * directly on a class with two bases.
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
    // Atomic because a copy held by a task can be destroyed on the loop's thread while the test
    // reads the count.
    static std::atomic<int> s_iLive;
    explicit CArg(std::string strValue) : strValue(std::move(strValue)) { ++s_iLive; }
    // Declaring this copy constructor leaves the type without an implicit move, so a move is
    // counted here as well and the count stays in balance with the destructor.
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
    // m_vecValues is destroyed before m_factory, so the calls have to be cut off here, while
    // Record could still use the vector.
    ~COwner() { m_factory.RevokeAll(); }

    void Record(const CArg& arg) {
        m_vecValues.push_back(arg.strValue);
        ++s_iCalls;
    }
    // Runs the destructor, and so RevokeAll, on the loop while this very call is still on the
    // stack. Nothing may use the object after the delete.
    void DeleteSelf(const CArg&) { delete this; }

    Corvel::CCancelableTask* NewRecord(const CArg& arg) { return m_factory.NewRunnableMethod(&COwner::Record, arg); }
    Corvel::CCancelableTask* NewDeleteSelf() { return m_factory.NewRunnableMethod(&COwner::DeleteSelf, CArg("")); }

    std::vector<std::string> m_vecValues;  // touched on the loop only, while the owner lives
    // Static so that it can be read after the owner is deleted. It carries over from test to test,
    // so the tests compare it with a value taken beforehand.
    static std::atomic<int> s_iCalls;
};
std::atomic<int> COwner::s_iCalls{0};

TEST(QueuedCall, RunsInPostingOrderWithItsOwnArgumentCopy) {
    COwner owner;
    {
        // No task may start before the arguments below have been changed or freed. A task that
        // kept only a reference to arg would then record "second" twice, and the last one would
        // read a freed object.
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
        // The task is still queued here, so it reaches the loop only after its object is gone.
        delete pOwner;
    }
    ASSERT_TRUE(TamberTest::DrainNotifyLoop());
    // With n copies alive at the start, the queued task makes it n + 1. The count must return to n
    // although Record never ran.
    EXPECT_EQ(COwner::s_iCalls.load(), iCallsBefore);
    EXPECT_EQ(CArg::s_iLive.load(), iLiveBefore);
}

// These tasks are not posted, so the test runs them on its own thread and deletes them itself. The
// second one shows that cancelling one task leaves the owner's other calls working.
TEST(QueuedCall, CancelledCallDoesNothing) {
    COwner owner;
    Corvel::CCancelableTask* pTask = owner.NewRecord(CArg("cancelled"));
    pTask->Cancel();
    pTask->Run();
    delete pTask;
    EXPECT_TRUE(owner.m_vecValues.empty());

    pTask = owner.NewRecord(CArg("run"));
    pTask->Run();
    delete pTask;
    EXPECT_EQ(owner.m_vecValues, (std::vector<std::string>{"run"}));
}

TEST(QueuedCall, ObjectDestroyedFromInsideItsOwnCallDoesNotHang) {
    auto* pOwner = new COwner;
    const int iCallsBefore = COwner::s_iCalls.load();
    {
        TamberTest::CLoopBlocker blocker;
        NotifyLoop().PostTask(pOwner->NewDeleteSelf());
        // Queued behind the deletion, so the owner is already gone when its turn comes and
        // s_iCalls must not move.
        NotifyLoop().PostTask(pOwner->NewRecord(CArg("after")));
    }
    ASSERT_TRUE(TamberTest::DrainNotifyLoop());
    EXPECT_EQ(COwner::s_iCalls.load(), iCallsBefore);
}

// What an owner destroyed on another thread and its queued calls tell the test; outlives both.
struct CHeldOwnerState {
    std::atomic<int> iCalls{0};
    std::atomic<bool> bHeldCallEntered{false};
    std::atomic<bool> bSawDestructionBegin{false};
    std::atomic<bool> bHeldCallEnded{false};
    std::atomic<bool> bDestroying{false};
    // Copied from bHeldCallEnded as soon as RevokeAll returns, so it is true only if the
    // revocation waited for Hold to finish.
    std::atomic<bool> bHeldCallEndedBeforeRevokeReturned{false};
};

// An owner one of whose calls stays inside until the owner's destruction has begun.
class CHeldOwner {
private:
    Corvel::CScopedRunnableMethodFactory<CHeldOwner> m_factory;

public:
    explicit CHeldOwner(CHeldOwnerState* pState) : m_factory(this), m_pState(pState) {}
    ~CHeldOwner() {
        // Must be set before RevokeAll: Hold waits for this flag while RevokeAll waits for Hold,
        // so a flag set afterwards would come too late for Hold to see.
        m_pState->bDestroying = true;
        m_factory.RevokeAll();
        m_pState->bHeldCallEndedBeforeRevokeReturned = m_pState->bHeldCallEnded.load();
    }

    void Count(const int&) { ++m_pState->iCalls; }
    void Hold(const int&) {
        CHeldOwnerState* const pState = m_pState;  // not through the object once it may be gone
        pState->bHeldCallEntered = true;
        pState->bSawDestructionBegin = TamberTest::WaitUntil([pState] { return pState->bDestroying.load(); });
        pState->bHeldCallEnded = true;
    }

    Corvel::CCancelableTask* NewCount() { return m_factory.NewRunnableMethod(&CHeldOwner::Count, 0); }
    Corvel::CCancelableTask* NewHold() { return m_factory.NewRunnableMethod(&CHeldOwner::Hold, 0); }

private:
    CHeldOwnerState* const m_pState;
};

// The destruction waits for a call running on the loop, and no later call reaches the owner.
TEST(QueuedCall, OwnerDestroyedOnAnotherThreadWhileItsCallsRun) {
    struct Case {
        const char* pszName;
        bool bWhileACallRuns;  // else before the first call
        // With the loop held until the owner is gone, none of the 201 tasks gets through, which
        // gives 0. Otherwise the 100 counts queued before Hold run, and the 100 behind it are
        // dropped because the owner is revoked by then, which gives 100.
        int iCallsExpected;
    };
    const std::vector<Case> vecCases = {
        {"before its first call", false, 0},
        {"while one of its calls runs", true, 100},
    };
    for (const Case& testCase : vecCases) {
        SCOPED_TRACE(testCase.pszName);
        CHeldOwnerState state;
        auto* pOwner = new CHeldOwner(&state);
        bool bHeldCallSeen = true;
        {
            // Kept by pointer so that one case can let the loop go early, while the other holds it
            // until the scope ends, after the owner has been deleted.
            std::unique_ptr<TamberTest::CLoopBlocker> pBlocker(new TamberTest::CLoopBlocker);
            for (int i = 0; i < 100; ++i) {
                NotifyLoop().PostTask(pOwner->NewCount());
            }
            NotifyLoop().PostTask(pOwner->NewHold());
            for (int i = 0; i < 100; ++i) {
                NotifyLoop().PostTask(pOwner->NewCount());
            }
            if (testCase.bWhileACallRuns) {
                pBlocker.reset();
            }
            std::thread destroyer([&] {
                if (testCase.bWhileACallRuns) {
                    // Deleting sooner could revoke the calls before Hold had begun, and there
                    // would be no running call to wait for.
                    bHeldCallSeen = TamberTest::WaitUntil([&] { return state.bHeldCallEntered.load(); });
                }
                delete pOwner;
            });
            destroyer.join();
        }
        ASSERT_TRUE(TamberTest::DrainNotifyLoop());
        ASSERT_TRUE(bHeldCallSeen);
        EXPECT_EQ(state.bHeldCallEntered.load(), testCase.bWhileACallRuns);
        if (testCase.bWhileACallRuns) {
            EXPECT_TRUE(state.bSawDestructionBegin.load());
            EXPECT_TRUE(state.bHeldCallEndedBeforeRevokeReturned.load()) << "the destruction did not wait for the call";
        }
        EXPECT_EQ(state.iCalls.load(), testCase.iCallsExpected);
    }
}

// A member reached through a second base needs the object pointer adjusted.
struct CFirstBase {
    // The virtual destructor and the field give this base a size, so the CSecondBase part of CBoth
    // gets an address of its own.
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
struct CBoth : CFirstBase, CSecondBase {};

TEST(DispatchToMethod, CallsTheMemberOnTheAdjustedObjectWithTheTuplesElements) {
    CBoth both;
    // Take is declared in CSecondBase, so &CBoth::Take is a pointer to a member of CSecondBase,
    // although the object is passed as a CBoth*.
    Corvel::DispatchToMethod(&both, &CBoth::Take, std::make_tuple(7, std::string("seven")));
    EXPECT_EQ(both.pSeenThis, static_cast<CSecondBase*>(&both));
    // Compared as void* because comparing the typed pointers would convert &both to CSecondBase*
    // and hide the offset.
    EXPECT_NE(static_cast<void*>(both.pSeenThis), static_cast<void*>(&both));
    EXPECT_EQ(both.iSeen, 7);
    EXPECT_EQ(both.strSeen, "seven");
}

}  // namespace
