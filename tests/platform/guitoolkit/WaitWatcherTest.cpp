/*
 * Checks that a blocking call can run work on another thread while a modal dialog keeps the GUI
 * thread's event loop alive, and that it returns after the work is done. The worker signals the
 * GUI thread, which probes the dialog from inside that loop and then opens the worker's gate.
 * Further tests cover work that ends at once, plain data passed in and out, and the dialog alone:
 * who may close it, and what a stop before exec() does.
 */
#include <QApplication>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>

#include "guitoolkit/ChaseDialog.h"
#include "guitoolkit/WaitWatcher.h"

using OrvaneGUIToolkit::CChaseDialog;
using OrvaneGUIToolkit::CUiSingleton;
using OrvaneGUIToolkit::CWaitWatcher;

namespace {

// No such resource exists, so the dialog has to work without its animation.
const char kAnimation[] = ":/no/such/Loading.gif";

// Work that reports to the GUI thread through a blocking queued signal, as the page's
// workers do, then waits until the test lets it finish.
class Worker : public QObject {
    Q_OBJECT

public:
    void Work() {
        emit SignalWorking();
        // The emit above returns after the slot has run, and the slot releases the gate, so the
        // permit is already there when this line is reached.
        m_semGate.acquire();
        m_bFinished.store(true);
    }
    void Quick() { m_bFinished.store(true); }
    // Plain fields, as the page's workers read and write theirs.
    void Copy() { m_iOutput = m_iInput + 1; }
    int m_iInput = 0;
    int m_iOutput = 0;

    QSemaphore m_semGate;
    // Atomic because the work sets it on its own thread while the test reads it on the GUI thread.
    std::atomic<bool> m_bFinished{false};

signals:
    void SignalWorking();
};

}  // namespace

class WaitWatcherTest : public QObject {
    Q_OBJECT

private slots:
    void RunWithChaseDialog_LastsUntilTheWorkHasReturned();
    void RunWithChaseDialog_EndsAfterWorkThatEndsAtOnce();
    void RunWithChaseDialog_HandsPlainDataToAndFromTheWork();
    void ChaseDialog_ClosesByTheUserOnlyWhenCancelable_data();
    void ChaseDialog_ClosesByTheUserOnlyWhenCancelable();
    void ChaseDialog_StoppedBeforeExecReturnsAtOnce();
};

void WaitWatcherTest::RunWithChaseDialog_LastsUntilTheWorkHasReturned() {
    Worker worker;
    // The slot runs in the thread of this context object, which is created here on the GUI thread.
    QObject guiContext;
    QThread* const pGuiThread = QThread::currentThread();
    bool bOnGuiThread = false;
    bool bChaseDialogShown = false;
    bool bShownAfterEscape = false;
    bool bShownAfterClose = false;
    bool bShownAfterReject = false;
    // A blocking queued connection deadlocks when sender and receiver share a thread, so this test
    // also relies on Work() running off the GUI thread.
    connect(
        &worker, &Worker::SignalWorking, &guiContext,
        [&] {
            bOnGuiThread = QThread::currentThread() == pGuiThread;
            auto* pDialog = qobject_cast<CChaseDialog*>(QApplication::activeModalWidget());
            if (pDialog != nullptr) {
                bChaseDialogShown = true;
                // Escape, close() and reject() are separate ways to dismiss a dialog; each is
                // tried in turn and must leave it visible while the work is running.
                QTest::keyClick(pDialog, Qt::Key_Escape);
                bShownAfterEscape = pDialog->isVisible();
                pDialog->close();
                bShownAfterClose = pDialog->isVisible();
                pDialog->reject();
                bShownAfterReject = pDialog->isVisible();
            }
            // This stays outside the branch: if no dialog were found, the worker would otherwise
            // wait forever and the test would hang instead of failing.
            worker.m_semGate.release();
        },
        Qt::BlockingQueuedConnection);

    CUiSingleton<CWaitWatcher>::Instance()->RunWithChaseDialog(&worker, &Worker::Work, nullptr,
                                                               kAnimation, "Processing...");
    // Read straight after the return, so it shows whether the call waited for the work and did not
    // merely close the dialog.
    const bool bFinishedAtReturn = worker.m_bFinished.load();

    // The lambda stores its findings for here because a failing QVERIFY returns from the enclosing
    // function, which there would be the lambda, before the gate is released.
    QVERIFY(bOnGuiThread);
    QVERIFY(bChaseDialogShown);
    QVERIFY(bShownAfterEscape);
    QVERIFY(bShownAfterClose);
    QVERIFY(bShownAfterReject);
    QVERIFY(bFinishedAtReturn);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void WaitWatcherTest::RunWithChaseDialog_EndsAfterWorkThatEndsAtOnce() {
    Worker worker;
    CUiSingleton<CWaitWatcher>::Instance()->RunWithChaseDialog(&worker, &Worker::Quick, nullptr,
                                                               kAnimation, "Processing...");
    QVERIFY(worker.m_bFinished.load());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// Caught by the thread checker when the run hands data over only through Qt's own locks.
void WaitWatcherTest::RunWithChaseDialog_HandsPlainDataToAndFromTheWork() {
    for (int iRun = 1; iRun <= 20; ++iRun) {
        // A fresh worker starts with an output of 0, so a result left from an earlier run cannot
        // pass; run 20, for example, must give 21.
        auto pWorker = std::make_unique<Worker>();
        pWorker->m_iInput = iRun;
        CUiSingleton<CWaitWatcher>::Instance()->RunWithChaseDialog(
            pWorker.get(), &Worker::Copy, nullptr, kAnimation, "Processing...");
        QCOMPARE(pWorker->m_iOutput, iRun + 1);
    }
}

void WaitWatcherTest::ChaseDialog_ClosesByTheUserOnlyWhenCancelable_data() {
    QTest::addColumn<bool>("cancelable");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("closed");

    QTest::newRow("Escape ignored") << false << "Escape" << false;
    QTest::newRow("close ignored") << false << "close" << false;
    // The stop call closes even a dialog that the user cannot cancel, since the program needs a
    // way to end it.
    QTest::newRow("stop closes") << false << "stop" << true;
    QTest::newRow("cancelable: Escape closes") << true << "Escape" << true;
    QTest::newRow("cancelable: close closes") << true << "close" << true;
}

void WaitWatcherTest::ChaseDialog_ClosesByTheUserOnlyWhenCancelable() {
    QFETCH(bool, cancelable);
    QFETCH(QString, action);
    QFETCH(bool, closed);

    CChaseDialog dialog(nullptr, kAnimation, "Processing...", cancelable);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (action == "Escape") {
        QTest::keyClick(&dialog, Qt::Key_Escape);
    } else if (action == "close") {
        dialog.close();
    } else {
        dialog.OnStopChaseByAccept();
    }
    QCOMPARE(!dialog.isVisible(), closed);
    if (action == "stop") {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
}

void WaitWatcherTest::ChaseDialog_StoppedBeforeExecReturnsAtOnce() {
    CChaseDialog dialog(nullptr, kAnimation, "Processing...", false);
    // The stop comes before exec(), as when work ends before the dialog has started; it must be
    // remembered, or exec() would wait for a stop that has already happened.
    dialog.OnStopChaseByAccept();
    // Only reached when exec() runs an event loop after all: it ends that loop.
    bool bLoopRan = false;
    // A zero timer fires from an event loop, so the flag stays false if exec() starts none.
    QTimer::singleShot(0, &dialog, [&] {
        bLoopRan = true;
        dialog.OnStopChaseByAccept();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(!bLoopRan);
}

QTEST_MAIN(WaitWatcherTest)
#include "WaitWatcherTest.moc"
