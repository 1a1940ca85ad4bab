/*
 * Checks that events posted by an observable owner reach its observers on the notification loop,
 * in posting order, and stop reaching them once the observer is removed or the owner is destroyed.
 * AsyncNotifyObservers queues a pass, and the pass hands the event to the listed observers through
 * NotifyObservers. Recorders are filled on the loop and read on the test's thread, so the tests
 * drain the loop before looking at them. Where calls must stay queued for a while, a CLoopBlocker
 * holds the loop until its scope ends.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "corvel/MessageLoopForNotify.h"
#include "foundation/ObserverableWrap.h"
#include "support/LoopBlocker.h"
#include "support/Wait.h"

namespace {

struct CEvent {
    int iType = 0;
    std::string strText;
};

class IEventObserver {
public:
    virtual ~IEventObserver() {}
    virtual void UpdateEventState(const CEvent& event) = 0;
};

// An observable owner as the plug-in's are: the wrap is its base, NotifyObservers runs the pass.
class CSource : public Corvel::CObserverableWrap<CSource, IEventObserver> {
public:
    CSource() : Corvel::CObserverableWrap<CSource, IEventObserver>(this) {}
    // Revoked while the CSource part still exists; by the time the base destructor runs, a queued
    // NotifyObservers call would have no CSource left to work on.
    ~CSource() { RevokeAll(); }

    void NotifyObservers(const CEvent& event) { GetObserverList().NotifyCopy(&IEventObserver::UpdateEventState, event); }
};

class CRecorder : public IEventObserver {
public:
    void UpdateEventState(const CEvent& event) override {
        m_vecEvents.push_back(event.strText);
        // The old value is and-ed in, so one call off the loop leaves the flag false for good.
        m_bOnNotifyLoop = m_bOnNotifyLoop && Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance().IsCurrentThread();
    }
    std::vector<std::string> m_vecEvents;  // written on the notification loop only
    bool m_bOnNotifyLoop = true;
};

TEST(ObserverableWrap, EventsReachObserversOnTheNotificationLoopInOrder) {
    CSource source;
    CRecorder first, second;
    EXPECT_TRUE(source.AddObserver(&first));
    EXPECT_TRUE(source.AddObserver(&second));
    CEvent event;
    for (const char* pszText : {"connected", "key exchanged", "closed"}) {
        event.strText = pszText;
        source.AsyncNotifyObservers(event);
    }
    // Passes may still be queued here, so the expected texts appear only if each post kept its own
    // copy of the event.
    event.strText = "changed after posting";
    ASSERT_TRUE(TamberTest::DrainNotifyLoop());
    const std::vector<std::string> vecExpected{"connected", "key exchanged", "closed"};
    EXPECT_EQ(first.m_vecEvents, vecExpected);
    EXPECT_EQ(second.m_vecEvents, vecExpected);
    EXPECT_TRUE(first.m_bOnNotifyLoop);
}

TEST(ObserverableWrap, RemovedObserversHearNothingMore) {
    CSource source;
    CRecorder kept, removed, removedSync;
    source.AddObserver(&kept);
    source.AddObserver(&removed);
    source.AddObserver(&removedSync);
    EXPECT_TRUE(source.RemoveObserver(&removed));
    EXPECT_TRUE(source.RemoveObserverSync(&removedSync));
    source.AsyncNotifyObservers(CEvent{1, "event"});
    ASSERT_TRUE(TamberTest::DrainNotifyLoop());
    EXPECT_EQ(kept.m_vecEvents.size(), 1u);
    EXPECT_TRUE(removed.m_vecEvents.empty());
    EXPECT_TRUE(removedSync.m_vecEvents.empty());
}

TEST(ObserverableWrap, NotificationQueuedForADestroyedOwnerDoesNothing) {
    CRecorder recorder;
    {
        // Declared before source and therefore destroyed after it: both calls are still waiting
        // when the owner dies, and the loop reaches them only afterwards.
        TamberTest::CLoopBlocker blocker;
        CSource source;
        source.AddObserver(&recorder);
        // One call is queued by hand through the method factory and one through the wrap, so the
        // revocation has to cover both ways.
        Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance().PostTask(
            source.GetMethodFactory().NewRunnableMethod(&CSource::NotifyObservers, CEvent{0, "direct"}));
        source.AsyncNotifyObservers(CEvent{1, "queued"});
    }
    ASSERT_TRUE(TamberTest::DrainNotifyLoop());
    EXPECT_TRUE(recorder.m_vecEvents.empty());
}

// The owner destroyed by one of its own observers, on the loop, in the middle of a pass.
class CDestroyer : public IEventObserver {
public:
    void UpdateEventState(const CEvent&) override {
        ++m_iCalls;
        // Runs ~CSource, and with it RevokeAll, inside the pass that is calling this observer.
        delete m_pSource;
    }
    CSource* m_pSource = nullptr;
    int m_iCalls = 0;
};

TEST(ObserverableWrap, OwnerDestroyedByItsObserverDuringAPassStopsQuietly) {
    auto* pSource = new CSource;
    CDestroyer destroyer;
    destroyer.m_pSource = pSource;
    CRecorder later;
    pSource->AddObserver(&destroyer);
    pSource->AddObserver(&later);
    {
        // Both passes must be queued before the first one runs, since that one deletes pSource and
        // the second post still uses it.
        TamberTest::CLoopBlocker blocker;
        pSource->AsyncNotifyObservers(CEvent{0, "first"});
        pSource->AsyncNotifyObservers(CEvent{0, "second"});
    }
    ASSERT_TRUE(TamberTest::DrainNotifyLoop());
    // One call means the second pass was dropped. The empty recorder below means the first pass
    // also stopped short, although later was still on the list.
    EXPECT_EQ(destroyer.m_iCalls, 1);
    EXPECT_TRUE(later.m_vecEvents.empty());
}

}  // namespace
