#include <atomic>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/ObserverList.h"
#include "support/Wait.h"

namespace {

// Declared ahead because the list type is named before the class is defined.
class CObserver;
using CList = Corvel::CObserverList<CObserver>;

// Records every call into a shared log; may act on the list during its next call.
class CObserver {
public:
    void Update(const int& iEvent) {
        {
            // Released before the action runs, so an action that blocks does not hold the log.
            std::lock_guard<std::mutex> lock(*m_pMutex);
            m_pCalls->push_back(m_iId);
        }
        m_iLastEvent = iEvent;
        if (m_action) {
            // Moved to a local and cleared first, so a later call finds no action, and the
            // callable stays alive while it runs. The explicit null is needed because a moved-from
            // std::function has an unspecified state.
            auto action = std::move(m_action);
            m_action = nullptr;
            action();
        }
    }

    // Counts without recording, for passes run in a tight loop.
    void Touch(const int&) { ++m_iTouched; }

    int m_iId = 0;
    int m_iLastEvent = 0;
    // A plain int is enough: the passes that use Touch all come from one notifier thread.
    int m_iTouched = 0;
    std::function<void()> m_action;  // run once, from inside the call
    // Points into the fixture, as does the mutex; both must be set before the first Update.
    std::vector<int>* m_pCalls = nullptr;
    std::mutex* m_pMutex = nullptr;
};

class ObserverListTest : public ::testing::Test {
protected:
    ObserverListTest() {
        for (int i = 0; i < kCount; ++i) {
            m_aObservers[i].m_iId = i;
            m_aObservers[i].m_pCalls = &m_vecCalls;
            m_aObservers[i].m_pMutex = &m_callsMutex;
        }
    }

    // The id is the array index and is not checked, so it must be from 0 to kCount - 1.
    CObserver* Observer(int iId) { return &m_aObservers[iId]; }

    // One pass; answers the ids called, in order.
    std::vector<int> Pass(CList& list, int iEvent = 1) {
        {
            // This lock has to end before the notification, because Update takes the same
            // non-recursive mutex on this thread.
            std::lock_guard<std::mutex> lock(m_callsMutex);
            m_vecCalls.clear();
        }
        // An observer may delete the list during this call, so nothing after it may use the list.
        list.NotifyCopy(&CObserver::Update, iEvent);
        std::lock_guard<std::mutex> lock(m_callsMutex);
        return m_vecCalls;
    }

    static constexpr int kCount = 6;
    CObserver m_aObservers[kCount];
    std::mutex m_callsMutex;
    std::vector<int> m_vecCalls;
    // Declared last and therefore destroyed first, while the observers and the log still exist.
    CList m_list;
};

using Calls = std::vector<int>;

// One scenario. An id may appear several times in vecRegistered, and iActor has no meaning when
// the action is null.
struct PassCase {
    const char* pszName;
    Calls vecRegistered;
    int iActor;                                        // the observer that acts in its call
    std::function<void(CList&, CObserver*)> action;   // given the list and the observers
    Calls vecFirstPass;
    Calls vecSecondPass;  // shows the list after the first pass
};

// GoogleTest finds this by argument-dependent lookup and prints the case name for a parameter, not
// its raw bytes.
void PrintTo(const PassCase& c, std::ostream* pStream) { *pStream << c.pszName; }

class ObserverPass : public ObserverListTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(ObserverPass, CallsAndListAfterThePass) {
    const PassCase& c = GetParam();
    for (int iId : c.vecRegistered) {
        ASSERT_TRUE(m_list.AddObserver(Observer(iId)));
    }
    if (c.action) {
        // The actor must be among the registered ids or its action never runs. It runs in the
        // first pass only, so the second pass sees the list unchanged by further calls.
        Observer(c.iActor)->m_action = [&] { c.action(m_list, m_aObservers); };
    }
    EXPECT_EQ(Pass(m_list), c.vecFirstPass);
    EXPECT_EQ(Pass(m_list), c.vecSecondPass);
}

// The cases with a double registration show which entry goes during a pass. With {1, 2, 1}, when
// observer 2 removes observer 1, the entry not yet called is dropped: the first pass gives {1, 2},
// and so does the second.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, ObserverPass,
    ::testing::Values(
        PassCase{"EmptyList", {}, 0, nullptr, {}, {}},
        PassCase{"AddedTwiceCalledTwiceInRegistrationOrder", {1, 2, 1}, 0, nullptr, {1, 2, 1}, {1, 2, 1}},
        PassCase{"RemovesItselfFinishesAndIsGone", {1, 2, 3}, 2,
                 [](CList& list, CObserver* p) { EXPECT_TRUE(list.RemoveObserver(&p[2])); }, {1, 2, 3}, {1, 3}},
        PassCase{"RemovesAnEarlierOne", {1, 2, 3}, 3,
                 [](CList& list, CObserver* p) { list.RemoveObserver(&p[1]); }, {1, 2, 3}, {2, 3}},
        PassCase{"RemovesALaterOneWhichIsNotCalled", {1, 2, 3}, 1,
                 [](CList& list, CObserver* p) { list.RemoveObserver(&p[3]); }, {1, 2}, {1, 2}},
        PassCase{"RemovingOneOfTwoRegistrationsLeavesOne", {1, 2, 1}, 2,
                 [](CList& list, CObserver* p) { list.RemoveObserver(&p[1]); }, {1, 2}, {1, 2}},
        PassCase{"RemovesItselfRegisteredTwice", {1, 1, 2}, 1,
                 [](CList& list, CObserver* p) { list.RemoveObserver(&p[1]); }, {1, 2}, {1, 2}},
        PassCase{"RemovesOneNeverRegistered", {1, 2}, 1,
                 [](CList& list, CObserver* p) { EXPECT_TRUE(list.RemoveObserver(&p[5])); }, {1, 2}, {1, 2}},
        PassCase{"AddsOneWhichWaitsForTheNextPass", {1, 2}, 1,
                 [](CList& list, CObserver* p) { EXPECT_TRUE(list.AddObserver(&p[3])); }, {1, 2}, {1, 2, 3}},
        PassCase{"AddsAndRemovesTheSameOne", {1, 2}, 1,
                 [](CList& list, CObserver* p) {
                     // The removal must cancel an add that is still waiting for the pass to end.
                     // If it were lost, the second pass would give {1, 2, 3}.
                     list.AddObserver(&p[3]);
                     list.RemoveObserver(&p[3]);
                 },
                 {1, 2}, {1, 2}},
        PassCase{"RemoveSyncOfItselfDoesNotHang", {1, 2}, 1,
                 [](CList& list, CObserver* p) { EXPECT_TRUE(list.RemoveObserverSync(&p[1])); }, {1, 2}, {2}},
        PassCase{"RemoveSyncOfALaterOneDoesNotHang", {1, 2}, 1,
                 [](CList& list, CObserver* p) { EXPECT_TRUE(list.RemoveObserverSync(&p[2])); }, {1}, {1}},
        PassCase{"NullOperationsChangeNothing", {1, 2}, 1,
                 [](CList& list, CObserver*) {
                     // Null gives false from the first two calls but true from RemoveObserverSync,
                     // the same answers as outside a pass.
                     EXPECT_FALSE(list.AddObserver(nullptr));
                     EXPECT_FALSE(list.RemoveObserver(nullptr));
                     EXPECT_TRUE(list.RemoveObserverSync(nullptr));
                 },
                 {1, 2}, {1, 2}}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return info.param.pszName; });

// The value 42 differs from the initial 0 of m_iLastEvent, so a match proves that the event
// arrived.
TEST_F(ObserverListTest, EveryObserverGetsTheRecord) {
    m_list.AddObserver(Observer(1));
    m_list.AddObserver(Observer(2));
    m_list.Notify(&CObserver::Update, 42);
    EXPECT_EQ(Observer(1)->m_iLastEvent, 42);
    EXPECT_EQ(Observer(2)->m_iLastEvent, 42);
}

// Outside a pass a removal takes the earliest registration: {1, 2, 1} becomes {2, 1}, and removing
// 2 leaves {1}. Removing an observer that was never registered still returns true.
TEST_F(ObserverListTest, OperationsOutsideAPass) {
    EXPECT_FALSE(m_list.AddObserver(nullptr));
    EXPECT_FALSE(m_list.RemoveObserver(nullptr));
    EXPECT_TRUE(m_list.RemoveObserverSync(nullptr));
    m_list.AddObserver(Observer(1));
    m_list.AddObserver(Observer(2));
    m_list.AddObserver(Observer(1));
    EXPECT_TRUE(m_list.RemoveObserver(Observer(4)));  // never registered
    EXPECT_EQ(Pass(m_list), (Calls{1, 2, 1}));
    EXPECT_TRUE(m_list.RemoveObserver(Observer(1)));  // the first registration
    EXPECT_EQ(Pass(m_list), (Calls{2, 1}));
    EXPECT_TRUE(m_list.RemoveObserverSync(Observer(2)));
    EXPECT_EQ(Pass(m_list), (Calls{1}));
}

// The list is on the heap so that observer 1 can delete it from inside its call. The pass must
// then return without calling observer 2 or using the deleted list.
TEST_F(ObserverListTest, ListDestroyedByAnObserverStopsThePass) {
    auto* pList = new CList;
    pList->AddObserver(Observer(1));
    pList->AddObserver(Observer(2));
    Observer(1)->m_action = [pList] { delete pList; };
    EXPECT_EQ(Pass(*pList), (Calls{1}));
}

// Holds observer 1 inside its call until opened, so another thread can act during the pass.
class ObserverListDuringPass : public ObserverListTest {
protected:
    // Observer 2 is registered after observer 1, so it is still waiting for its call while
    // observer 1 is held.
    ObserverListDuringPass() {
        m_list.AddObserver(Observer(1));
        m_list.AddObserver(Observer(2));
        Observer(1)->m_action = [this] {
            std::unique_lock<std::mutex> lock(m_gateMutex);
            m_bInCall = true;
            m_gateCv.notify_all();
            // The wait gives up the gate mutex, which lets StartPass and EndPass take it. The flag
            // is tested too, so an opening that comes before the wait is not missed.
            m_gateCv.wait(lock, [&] { return m_bOpen; });
            // Runs with the gate mutex held, so m_onLeave must not take it again; set it before
            // StartPass.
            if (m_onLeave) {
                m_onLeave();
            }
        };
    }

    // Returns only once observer 1 is inside its call. Neither flag is ever reset, so a test can
    // hold one pass only.
    void StartPass() {
        m_passer = std::thread([this] { m_vecPassCalls = Pass(m_list); });
        std::unique_lock<std::mutex> lock(m_gateMutex);
        m_gateCv.wait(lock, [&] { return m_bInCall; });
    }

    Calls EndPass() {
        {
            // Must be released before the join: observer 1 needs this mutex to wake up, and the
            // pass would otherwise never end.
            std::lock_guard<std::mutex> lock(m_gateMutex);
            m_bOpen = true;
            m_gateCv.notify_all();
        }
        m_passer.join();
        // Written by the pass thread and read only after the join, so it needs no lock.
        return m_vecPassCalls;
    }

    std::function<void()> m_onLeave;  // run by observer 1 as its held call ends

private:
    std::mutex m_gateMutex;
    std::condition_variable m_gateCv;
    bool m_bInCall = false;
    bool m_bOpen = false;
    std::thread m_passer;
    Calls m_vecPassCalls;
};

TEST_F(ObserverListDuringPass, RemoveObserverSyncFromAnotherThreadReturnsAfterThePass) {
    std::atomic<bool> bStarted{false}, bReturned{false};
    // Starts as true so that the test also fails if m_onLeave never runs.
    bool bReturnedDuringPass = true;
    m_onLeave = [&] { bReturnedDuringPass = bReturned.load(); };
    StartPass();
    std::thread remover([&] {
        bStarted = true;
        EXPECT_TRUE(m_list.RemoveObserverSync(Observer(2)));
        bReturned = true;
    });
    ASSERT_TRUE(TamberTest::WaitUntil([&] { return bStarted.load(); }));
    EXPECT_FALSE(bReturned.load());
    // The calls of this pass are not compared: observer 2 is called or not, depending on whether
    // the remover got to the list before observer 1 left.
    EndPass();
    remover.join();
    EXPECT_FALSE(bReturnedDuringPass);
    EXPECT_EQ(Pass(m_list), (Calls{1}));
}

TEST_F(ObserverListDuringPass, AddObserverFromAnotherThreadTakesEffectAfterThePass) {
    std::atomic<bool> bStarted{false};
    StartPass();
    std::thread adder([&] {
        bStarted = true;
        EXPECT_TRUE(m_list.AddObserver(Observer(3)));
    });
    ASSERT_TRUE(TamberTest::WaitUntil([&] { return bStarted.load(); }));
    EXPECT_EQ(EndPass(), (Calls{1, 2}));
    // Joined after EndPass, since an AddObserver that waits for the pass could not return before
    // the gate opens.
    adder.join();
    EXPECT_EQ(Pass(m_list), (Calls{1, 2, 3}));
}

TEST_F(ObserverListDuringPass, RemoveObserverFromAnotherThreadReturnsAtOnceAndSkipsTheObserver) {
    StartPass();
    std::thread remover([&] { EXPECT_TRUE(m_list.RemoveObserver(Observer(2))); });
    // The gate is still closed here, so a RemoveObserver that waited for the pass would block this
    // join for good.
    remover.join();  // returns while the pass still runs
    EXPECT_EQ(EndPass(), (Calls{1}));
    EXPECT_EQ(Pass(m_list), (Calls{1}));
}

// Passes run beside threads that add and remove observers. The notifier runs one pass after
// each step of the churners rather than back to back: back to back it would hold the notify
// mutex nearly all the time, and the synchronous removals, which try it every 10 ms, would
// finish whenever the scheduler let them (anything from milliseconds to many seconds). So at
// most one pass starts per step, and a synchronous removal fails a try only when a pass of a
// few observers happens to run at that moment: at worst once per pass, which bounds the test
// at 480 passes (4 churners, 120 steps each) times 10 ms; in practice it takes milliseconds.
TEST_F(ObserverListTest, ConcurrentRegistrationWhilePassesRun) {
    m_list.AddObserver(Observer(0));
    std::mutex stepMutex;
    std::condition_variable stepCv;
    int iSteps = 0;
    bool bStop = false;
    int iPasses = 0;
    std::thread notifier([&] {
        int iSeen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(stepMutex);
                stepCv.wait(lock, [&] { return bStop || iSteps != iSeen; });
                if (iSteps == iSeen) {
                    return;
                }
                iSeen = iSteps;
            }
            m_list.Notify(&CObserver::Touch, 1);
            ++iPasses;
        }
    });
    auto step = [&] {
        {
            std::lock_guard<std::mutex> lock(stepMutex);
            ++iSteps;
        }
        stepCv.notify_one();
    };
    std::vector<std::thread> vecChurners;
    for (int t = 1; t <= 4; ++t) {
        vecChurners.emplace_back([&, t] {
            for (int i = 0; i < 60; ++i) {
                m_list.AddObserver(Observer(t));
                step();
                if (i % 2 == 0) {
                    m_list.RemoveObserverSync(Observer(t));
                } else {
                    m_list.RemoveObserver(Observer(t));
                }
                step();
            }
        });
    }
    for (std::thread& churner : vecChurners) {
        churner.join();
    }
    {
        std::lock_guard<std::mutex> lock(stepMutex);
        bStop = true;
    }
    stepCv.notify_one();
    notifier.join();
    EXPECT_GE(iPasses, 1);
    // The observer that stayed registered was called once by every pass.
    EXPECT_EQ(Observer(0)->m_iTouched, iPasses);
    Pass(m_list);  // completes removals queued after the last pass
    EXPECT_EQ(Pass(m_list), (Calls{0}));
}

}  // namespace
