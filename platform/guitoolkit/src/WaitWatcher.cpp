#include "guitoolkit/WaitWatcher.h"

#include <atomic>

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "guitoolkit/ChaseDialog.h"

namespace OrvaneGUIToolkit {

namespace {

// Qt's thread pool and futures hand work over through locks of their own that thread
// checkers cannot see. These counters make both hand-overs explicit: what the caller did
// before the run is seen by the work, and what the work did is seen after the run.
std::atomic<unsigned> g_uiWorkStarts{0};
std::atomic<unsigned> g_uiWorkEnds{0};

}  // namespace

template <>
CWaitWatcher* CUiSingleton<CWaitWatcher>::Instance() {
    static CWaitWatcher* const s_pInstance = new CWaitWatcher();
    return s_pInstance;
}

CWaitWatcher::CWaitWatcher() = default;

CWaitWatcher::~CWaitWatcher() = default;

void CWaitWatcher::RunWorkWithChaseDialog(const std::function<void()>& fnWork,
                                          QWidget* pParent, const QString& strAnimation,
                                          const QString& strText) {
    CChaseDialog dialog(pParent, strAnimation, strText, false);
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, SIGNAL(finished()), &dialog, SLOT(OnStopChaseByAccept()));
    g_uiWorkStarts.fetch_add(1, std::memory_order_release);
    watcher.setFuture(QtConcurrent::run([fnWork] {
        g_uiWorkStarts.load(std::memory_order_acquire);
        fnWork();
        g_uiWorkEnds.fetch_add(1, std::memory_order_release);
    }));
    // The watcher's finished() is queued, so it is delivered inside this loop even when the
    // work is already over; it is the only way out of the loop.
    dialog.exec();
    g_uiWorkEnds.load(std::memory_order_acquire);
}

}  // namespace OrvaneGUIToolkit
