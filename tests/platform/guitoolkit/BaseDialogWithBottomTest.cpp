/*
 * Drives the toolkit's dialogs with simulated keys and clicks and checks how they close. The first
 * test counts clicks of the confirm button and calls of a replacement slot, which shows whether a
 * key went through the button or round it. The second answers a modal warning box and checks its
 * return value. As that call blocks, a timer has to be armed beforehand to act from inside the
 * dialog's own event loop.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

#include "guitoolkit/BaseDialogWithBottom.h"
#include "guitoolkit/WarningDlg.h"

using OrvaneGUIToolkit::CBaseDialogWithBottom;
using OrvaneGUIToolkit::CWarningDlg;

namespace {

// Stands in for a dialog's own check of its fields.
class CheckReceiver : public QObject {
    Q_OBJECT

public:
    int m_iChecks = 0;

public slots:
    void OnCheck() { ++m_iChecks; }
};

// Hands the next modal dialog to fnAnswer once its event loop runs.
void AnswerNextModal(std::function<void(QWidget*)> fnAnswer) {
    // The timer has no parent and frees itself once it has found a modal dialog.
    auto* pTimer = new QTimer();
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, fnAnswer] {
        QWidget* pModal = QApplication::activeModalWidget();
        if (pModal != nullptr) {
            pTimer->deleteLater();
            // Stopped before the answer runs, so that events handled during the answer cannot fire
            // the timer again. The deletion requested above is deferred, which keeps the running
            // lambda and its captures alive until control is back in an event loop.
            pTimer->stop();
            fnAnswer(pModal);
        }
    });
    // With interval 0 the timer fires whenever the event loop has handled its pending events, and
    // it repeats until a modal dialog is active.
    pTimer->start(0);
}

// Does the user's action on a dialog of the toolkit.
void Act(CBaseDialogWithBottom* pDialog, QWidget* pFocus, const QString& strAction) {
    if (strAction == "Return") {
        QTest::keyClick(pFocus, Qt::Key_Return);
    } else if (strAction == "keypad Enter") {
        QTest::keyClick(pFocus, Qt::Key_Enter, Qt::KeypadModifier);
    } else if (strAction == "Escape") {
        QTest::keyClick(pFocus, Qt::Key_Escape);
    } else if (strAction == "confirm") {
        QTest::mouseClick(pDialog->GetConfirmBtn(), Qt::LeftButton);
    } else if (strAction == "cancel") {
        QTest::mouseClick(pDialog->GetCancelBtn(), Qt::LeftButton);
    } else if (strAction == "close button") {
        QTest::mouseClick(pDialog->GetCloseBtn(), Qt::LeftButton);
    } else {
        // QFAIL records the failure and returns from this helper alone; the calling test goes on.
        QFAIL(qPrintable("unknown action " + strAction));
    }
}

}  // namespace

class BaseDialogWithBottomTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for each row of the function with the same name plus "_data", so
    // both names must change together. The column names must likewise match the QFETCH names.
    void Keys_GoThroughTheConfirmButton_data();
    void Keys_GoThroughTheConfirmButton();
    void CheckMessageInfo_IsZeroOnlyWhenRefused_data();
    void CheckMessageInfo_IsZeroOnlyWhenRefused();
};

// Result -1: the dialog is still open.
void BaseDialogWithBottomTest::Keys_GoThroughTheConfirmButton_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("reconnected");
    QTest::addColumn<bool>("confirmEnabled");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("checks");
    QTest::addColumn<int>("result");

    // Results 1 and 0 are QDialog::Accepted and QDialog::Rejected.
    QTest::newRow("Return accepts") << "Return" << false << true << 1 << 0 << 1;
    QTest::newRow("keypad Enter accepts") << "keypad Enter" << false << true << 1 << 0 << 1;
    // ReConnect swaps the button's default effect for the given slot: the click still happens and
    // the check runs once, but nothing accepts the dialog.
    QTest::newRow("Return only checks after ReConnect") << "Return" << true << true << 1 << 1 << -1;
    QTest::newRow("keypad Enter only checks after ReConnect")
        << "keypad Enter" << true << true << 1 << 1 << -1;
    QTest::newRow("click only checks after ReConnect") << "confirm" << true << true << 1 << 1
                                                       << -1;
    // A disabled confirm button must also block the key; otherwise Return would accept what the
    // button refuses.
    QTest::newRow("Return with disabled confirm") << "Return" << false << false << 0 << 0 << -1;
    QTest::newRow("Escape rejects") << "Escape" << true << true << 0 << 0 << 0;
    QTest::newRow("close button rejects") << "close button" << true << true << 0 << 0 << 0;
    QTest::newRow("cancel rejects") << "cancel" << true << true << 0 << 0 << 0;
}

void BaseDialogWithBottomTest::Keys_GoThroughTheConfirmButton() {
    QFETCH(QString, action);
    QFETCH(bool, reconnected);
    QFETCH(bool, confirmEnabled);
    QFETCH(int, clicks);
    QFETCH(int, checks);
    QFETCH(int, result);

    CBaseDialogWithBottom dialog;
    auto* pLayout = new QVBoxLayout(dialog.GetSetUpUiWidget());
    auto* pEdit = new QLineEdit(dialog.GetSetUpUiWidget());
    pLayout->addWidget(pEdit);
    // Shown explicitly, so that the row clicking this button has a visible target.
    dialog.GetCloseBtn()->show();
    dialog.GetConfirmBtn()->setEnabled(confirmEnabled);
    // Counts the signal itself, apart from the slot, so a key that bypassed the button would show
    // up as 0 clicks.
    QSignalSpy spyClicked(dialog.GetConfirmBtn(), &QPushButton::clicked);
    CheckReceiver receiver;
    if (reconnected) {
        QVERIFY(dialog.ReConnect(dialog.GetConfirmBtn(), SIGNAL(clicked()), &receiver,
                                 SLOT(OnCheck())));
    }
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Keys are sent to the line edit, so they have to travel from a child field up to the dialog.
    pEdit->setFocus();

    Act(&dialog, pEdit, action);

    QCOMPARE(spyClicked.size(), clicks);
    QCOMPARE(receiver.m_iChecks, checks);
    if (result < 0) {
        QVERIFY(dialog.isVisible());
    } else {
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), result);
    }
}

void BaseDialogWithBottomTest::CheckMessageInfo_IsZeroOnlyWhenRefused_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("answer");

    QTest::newRow("confirm") << "confirm" << 1;
    QTest::newRow("Return") << "Return" << 1;
    QTest::newRow("cancel") << "cancel" << 0;
    QTest::newRow("close button") << "close button" << 0;
    QTest::newRow("Escape") << "Escape" << 0;
}

void BaseDialogWithBottomTest::CheckMessageInfo_IsZeroOnlyWhenRefused() {
    QFETCH(QString, action);
    QFETCH(int, answer);

    QString strTitle;
    // Must come before CheckMessageInfo, which does not return until the dialog closes. Capturing
    // locals by reference works because they outlive that blocking call.
    AnswerNextModal([&](QWidget* pModal) {
        auto* pDialog = qobject_cast<CWarningDlg*>(pModal);
        if (pDialog == nullptr) {
            // An unexpected dialog is closed so that the test does not hang; the title then stays
            // empty and the comparison below fails.
            pModal->close();
            return;
        }
        strTitle = pDialog->windowTitle();
        Act(pDialog, pDialog, action);
    });
    const int iAnswer =
        CWarningDlg::CheckMessageInfo("Information", "Delete it?", nullptr, QPixmap());
    QCOMPARE(strTitle, QString("Information"));
    QCOMPARE(iAnswer, answer);
}

QTEST_MAIN(BaseDialogWithBottomTest)
#include "BaseDialogWithBottomTest.moc"
