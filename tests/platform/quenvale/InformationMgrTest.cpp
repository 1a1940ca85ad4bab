/*
 * Tests the notices and error boxes that the information manager shows, using real windows. The
 * manager is a singleton that both shows a window and keeps a record of each request, so the tests
 * check the window on screen and the record separately. Each test gets its own page as the parent
 * widget and starts with empty records. QPointer is used to see that a window was really deleted
 * and not just hidden.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "QtTestMain.h"
#include "quenvale/InformationMgr.h"

using Quenvale::CInformationMgr;
using Quenvale::CInformationNotice;
using Quenvale::CLastErrorBox;

class InformationMgrTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void Notice_ShowsAtTheBottomRightOfTheScreen();
    void Notice_ReplacesTheOneShown();
    void Notice_ClosesByItselfUnlessItStays();
    void ErrorBox_ShowsWithoutBlockingUntilConfirmed_data();
    void ErrorBox_ShowsWithoutBlockingUntilConfirmed();

private:
    // The same instance serves all the tests, so what one test leaves in it would be seen by the
    // next.
    CInformationMgr& Mgr() { return *OrvaneGUIToolkit::CUiSingleton<CInformationMgr>::Instance(); }

    QWidget* m_pPage = nullptr;
};

void InformationMgrTest::init() {
    // The tests compare exact record counts, so entries from earlier tests have to go first.
    Mgr().ClearRecords();
    m_pPage = new QWidget();
    m_pPage->resize(400, 300);
    m_pPage->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pPage));
}

void InformationMgrTest::cleanup() {
    delete m_pPage;
    m_pPage = nullptr;
    // Deleting the page must also take down a notice or box that is still open; waiting for it
    // here lets the next test start with nothing shown.
    QTRY_VERIFY(Mgr().GetShownNotice() == nullptr && Mgr().GetShownErrorBox() == nullptr);
}

void InformationMgrTest::Notice_ShowsAtTheBottomRightOfTheScreen() {
    Mgr().ShowInformationAtScreenRightBottom("Devices number already achieved maximum.", m_pPage, false, false, false);

    CInformationNotice* pNotice = Mgr().GetShownNotice();
    QVERIFY(pNotice != nullptr);
    QTRY_VERIFY(pNotice->isVisible());
    QCOMPARE(pNotice->GetText(), QString("Devices number already achieved maximum."));
    QVERIFY(!pNotice->IsWarning());
    QVERIFY(!pNotice->IsStaying());
    // Out of the page, in the corner of the screen.
    const QRect rcArea = m_pPage->screen()->availableGeometry();
    // Both rectangles are outer ones: the screen area without reserved parts such as a task bar,
    // and the notice with its frame.
    const QRect rcNotice = pNotice->frameGeometry();
    QVERIFY2(rcArea.contains(rcNotice), qPrintable(QString("%1,%2").arg(rcNotice.right()).arg(rcNotice.bottom())));
    // The gap has to be under 32 pixels: with a right edge at 1919, the notice must end between
    // 1888 and 1919.
    QVERIFY(rcArea.right() - rcNotice.right() < 32);
    QVERIFY(rcArea.bottom() - rcNotice.bottom() < 32);

    const std::vector<CInformationMgr::Notice> vecNotices = Mgr().GetNotices();
    QCOMPARE(vecNotices.size(), size_t(1));
    QCOMPARE(vecNotices[0].strText, QString("Devices number already achieved maximum."));
    QCOMPARE(vecNotices[0].pWidget.data(), m_pPage);
}

void InformationMgrTest::Notice_ReplacesTheOneShown() {
    Mgr().ShowInformationAtScreenRightBottom("first", m_pPage, false, true, false);
    const QPointer<CInformationNotice> pFirst = Mgr().GetShownNotice();
    Mgr().ShowInformationAtScreenRightBottom("second", m_pPage, true, false, false);

    QTRY_VERIFY(pFirst.isNull());
    QVERIFY(Mgr().GetShownNotice() != nullptr);
    QCOMPARE(Mgr().GetShownNotice()->GetText(), QString("second"));
    QVERIFY(Mgr().GetShownNotice()->IsWarning());
    // Only one notice is on screen, but the records keep the replaced one too.
    QCOMPARE(Mgr().GetNotices().size(), size_t(2));
}

void InformationMgrTest::Notice_ClosesByItselfUnlessItStays() {
    // Made directly and not through the manager, which would replace the first notice with the
    // second.
    const QPointer<CInformationNotice> pStaying = new CInformationNotice("stays", false, true, m_pPage);
    const QPointer<CInformationNotice> pPassing = new CInformationNotice("passes", false, false, m_pPage);
    pStaying->ShowAtScreenRightBottom();
    QElapsedTimer shown;
    // Started before the notice is shown, so the measured time cannot come out shorter than the
    // time it was up.
    shown.start();
    pPassing->ShowAtScreenRightBottom();

    // The extra 20 seconds are slack for a slow machine; the wait ends as soon as the notice is
    // deleted.
    QTRY_VERIFY_WITH_TIMEOUT(pPassing.isNull(), CInformationNotice::kAutoCloseMs + 20000);
    // Not before its time: a coarse timer may fire up to 5% early.
    QVERIFY2(shown.elapsed() >= CInformationNotice::kAutoCloseMs * 95 / 100,
             qPrintable(QString::number(shown.elapsed())));
    // This notice was shown first, so by now it has been up longer than the one that closed.
    QVERIFY(!pStaying.isNull());
    QVERIFY(pStaying->isVisible());

    QTest::mouseClick(pStaying->GetCloseBtn(), Qt::LeftButton);
    QTRY_VERIFY(pStaying.isNull());
}

void InformationMgrTest::ErrorBox_ShowsWithoutBlockingUntilConfirmed_data() {
    QTest::addColumn<QString>("detail");
    // An empty detail must hide the detail label, a filled one must show it.
    QTest::newRow("without detail") << QString();
    QTest::newRow("with detail") << QString("The address is in use.");
}

void InformationMgrTest::ErrorBox_ShowsWithoutBlockingUntilConfirmed() {
    QFETCH(QString, detail);

    // Returns at once: the box waits for the user on its own.
    Mgr().ShowLastErrorInfo("Another upgrade server already has this address and port.", detail,
                            "Modify device failed!", m_pPage);

    const QPointer<CLastErrorBox> pBox = Mgr().GetShownErrorBox();
    QVERIFY(!pBox.isNull());
    QTRY_VERIFY(pBox->isVisible());
    QCOMPARE(pBox->windowTitle(), QString("Modify device failed!"));
    QCOMPARE(pBox->GetErrorText(), QString("Another upgrade server already has this address and port."));
    QCOMPARE(pBox->GetDetail(), detail);
    // Found by its object name, so renaming the label in the box breaks this lookup.
    QCOMPARE(pBox->findChild<QLabel*>("m_pLabelDetail")->isVisible(), !detail.isEmpty());
    // Window modality blocks input to the page's window only, and needs no nested event loop to do
    // so.
    QCOMPARE(pBox->windowModality(), Qt::WindowModal);
    QCOMPARE(pBox->parentWidget(), m_pPage);
    QVERIFY(!pBox->GetCancelBtn()->isVisible());

    const std::vector<CInformationMgr::ErrorBox> vecBoxes = Mgr().GetErrorBoxes();
    QCOMPARE(vecBoxes.size(), size_t(1));
    QCOMPARE(vecBoxes[0].strTitle, QString("Modify device failed!"));
    QCOMPARE(vecBoxes[0].strDetail, detail);

    // Confirming must delete the box, after which the manager may no longer report it as shown.
    QTest::mouseClick(pBox->GetConfirmBtn(), Qt::LeftButton);
    QTRY_VERIFY(pBox.isNull());
    QVERIFY(Mgr().GetShownErrorBox() == nullptr);
}

// As a Q_OBJECT class in a .cpp file, the test needs its moc code included below.
TAMBER_QTEST_CLASS(InformationMgrTest)
#include "InformationMgrTest.moc"
