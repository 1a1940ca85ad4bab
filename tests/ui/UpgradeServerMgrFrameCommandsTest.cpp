// The management page's commands, with their modal dialogs driven as a user would.
#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QtTest>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "FramePage.h"
#include "FrameTestEngine.h"
#include "TestDatabase.h"
#include "ModalDriver.h"
#include "QtTestMain.h"
#include "ScriptedTransport.h"
#include "corvel/Error.h"
#include "foundation/PluginContext.h"
#include "foundation/Singleton.h"
#include "guitoolkit/BaseDialogWithBottom.h"
#include "logical/DatabaseSession/UpgradeServerDBConn.h"
#include "guitoolkit/ChaseDialog.h"
#include "guitoolkit/FilterLineEdit.h"
#include "guitoolkit/WarningDlg.h"
#include "logical/NetworkComm/WebSocket/WebSocketClientErrors.h"
#include "logical/UpgradeServer.h"
#include "logical/UpgradeServerErrors.h"
#include "quenvale/InformationMgr.h"
#include "quenvale/LastErrorCodes.h"
#include "quenvale/PublicClientController.h"
#include "support/FailNothrowNew.h"
#include "ui/AddUpgradeServerDialog.h"
#include "ui/UpgradeServerMgrFrame.h"
#include "ui/UpgradeServerMgrModel.h"

using Tamber::CAddUpgradeServerDialog;
using TamberTest::CFramePage;
using TamberTest::CFrameTestEngine;
using TamberTest::CModalDriver;
using ServerRef = CFrameTestEngine::ServerRef;
using LogEntry = std::pair<int, std::string>;

// Lets QTest columns and QFETCH carry an ErrorCode inside a QVariant. The macro specialises a Qt
// template, so it has to stand outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(Corvel::Error::ErrorCode)

namespace {

CPublicClientController* Controller() { return CFrameTestEngine::Controller(); }

// The host's text for that error.
QString ErrorText(const Corvel::Error::ErrorCode& stError) {
    // GetErrorInfo() takes no argument and works from the last error, so the code is set just for
    // the call. Putting the saved value back keeps this helper from disturbing an error that a
    // test planted.
    const Corvel::Error::ErrorCode stSaved = Corvel::Error::GetLastError();
    Corvel::Error::SetLastError(stError);
    const QString strText = Controller()->GetErrorInfo();
    Corvel::Error::SetLastError(stSaved);
    return strText;
}

// Flattens the host's records to type and content, in logged order, so that a whole log compares
// in one step. The tests expect type 44 after an add, 45 after a modify and 46 after a remove.
std::vector<LogEntry> OperationLog() {
    std::vector<LogEntry> vecEntries;
    for (const orvanedesk::OperationLogStruct& stEntry : Controller()->GetOperationLog()) {
        vecEntries.emplace_back(static_cast<int>(stEntry.eLogType), stEntry.strContent);
    }
    return vecEntries;
}

// The right checks a command made to tell the user about a missing right.
int NotifyingRightChecks() {
    int iChecks = 0;
    for (const CPublicClientController::RightCheck& stCheck : Controller()->GetRightChecks()) {
        // Both conditions are needed: checks of this right made in another way are left out, so a
        // count of 1 means that one command asked in the notifying way.
        if (stCheck.eRight == UserPermission::UpgradeServerManage && stCheck.eWay == Quenvale::NoPrivilegeNotify) {
            ++iChecks;
        }
    }
    return iChecks;
}

QString EditText(QWidget* pDialog, const char* pszObjectName) {
    // findChild() gives null for an unknown object name and the result is used unchecked, so the
    // names passed in must match those of the dialog's widgets.
    return pDialog->findChild<QLineEdit*>(pszObjectName)->text();
}

// Types the three fields and confirms.
void Enter(CAddUpgradeServerDialog* pDialog, const QString& strName, const QString& strAddress, uint16_t usPort) {
    pDialog->findChild<QLineEdit*>("m_pLineEditName")->setText(strName);
    pDialog->findChild<QLineEdit*>("m_pIpLEdit")->setText(strAddress);
    pDialog->findChild<QLineEdit*>("m_pPortLEdit")->setText(QString::number(usPort));
    // click() calls the connected slots directly, so what the confirm button does at once has been
    // done when this returns. Anything a test wants to arrange or read beforehand must come before
    // Enter().
    pDialog->GetConfirmBtn()->click();
}

int ServerCount() { return CFrameTestEngine::Manager().GetUpgradeServerCount(); }

// Why an add is refused after its dialog was confirmed.
enum AddRefusal { kEndpointTaken, kRowNotStored, kServerCannotBeMade };

}  // namespace

// QtTest runs the private slots one by one, and a slot with a _data partner once per row of its
// table. A test calls Build(), creates a CModalDriver and then triggers the command. The command
// blocks in its dialog's event loop, where the driver's timer plays the user, so the outcome can
// be checked right after the triggering line.
class UpgradeServerMgrFrameCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void Add_AddsConnectsAndLogsTheServer();
    void Add_WithAServerShowsTheMaximumNotice_data();
    void Add_WithAServerShowsTheMaximumNotice();
    void Add_RefusedShowsOneFreshErrorLine_data();
    void Add_RefusedShowsOneFreshErrorLine();
    void Add_WithoutTheRightShowsNoMaximumNotice();

    void Modify_NameOnlyRenamesAndLogsTheNewName();
    void Modify_FailureShowsTheErrorBoxWithItsOwnReason_data();
    void Modify_FailureShowsTheErrorBoxWithItsOwnReason();
    void Modify_NeedsTheRightAndExactlyOneSelectedRow_data();
    void Modify_NeedsTheRightAndExactlyOneSelectedRow();
    void Modify_ChangesTheServerOfTheDialogWhateverHappensToTheRows();
    void Modify_OfARowWhoseServerIsGoneOpensNoDialog();

    void Remove_DeletesFromTheLastSelectedEntryOn_data();
    void Remove_DeletesFromTheLastSelectedEntryOn();
    void Remove_OneRowMakesTheRowAboveCurrent_data();
    void Remove_OneRowMakesTheRowAboveCurrent();
    void Remove_WithNothingSelectedAsksNothing();
    void Remove_AServerGoneMeanwhileIsAskedForByItsOwnGuid();
    void Commands_CancelledOrWithoutTheRightChangeNothing_data();
    void Commands_CancelledOrWithoutTheRightChangeNothing();
    void Remove_BusyDialogOutlastsEscapeWhileTheWorkerRuns();

    void Refresh_AClickConnectsAServerWithoutHandle();
    void Settings_ApplyTheHostsPortAndSwitch_data();
    void Settings_ApplyTheHostsPortAndSwitch();

    void Errors_AreTheOnesTheHostHasTextsFor_data();
    void Errors_AreTheOnesTheHostHasTextsFor();

private:
    // The engine with the local server "127.0.0.1" (:15100) and, when given, a second server
    // "second" on 127.0.0.1:15101; then the page.
    bool Build(bool bKeepLocalServer, bool bSecondServer = false);

    // Declared before the page, so that the page is destroyed first even if cleanup() did not get
    // to it.
    CFrameTestEngine m_engine;
    std::unique_ptr<CFramePage> m_pPage;
};

// On false there is no new page, so callers check the result with QVERIFY before they touch
// m_pPage.
bool UpgradeServerMgrFrameCommandsTest::Build(bool bKeepLocalServer, bool bSecondServer) {
    if (!m_engine.Start(bKeepLocalServer)) {
        return false;
    }
    // Added before the page is made, so the page already lists both servers when it is constructed
    // and tests can use the rows without waiting.
    if (bSecondServer && !CFrameTestEngine::AddServer("second", "127.0.0.1", 15101)) {
        return false;
    }
    m_pPage.reset(new CFramePage());
    return true;
}

// QtTest calls this after each test function and data row, also after a failed one. The page goes
// first because it works on the engine's manager.
void UpgradeServerMgrFrameCommandsTest::cleanup() {
    m_pPage.reset();
    const bool bStopped = m_engine.Stop();
    // The controller is a singleton that outlives the test, so a right taken away here would
    // otherwise be missing in later tests.
    Controller()->SetOperRight(UserPermission::UpgradeServerManage, true);
    // Checked last: QVERIFY returns on failure, which would skip the restoring above.
    QVERIFY(bStopped);
}

void UpgradeServerMgrFrameCommandsTest::Add_AddsConnectsAndLogsTheServer() {
    // The list must start empty, since the add button is off as soon as there is a server.
    QVERIFY(Build(false));
    QString strTitle;
    QString strConfirm;
    QString strPortShown;
    // Has to exist before the click, which does not return until the dialog is closed. The lambda
    // writes to locals by reference, which is fine as they outlive the driver.
    CModalDriver driver(CModalDriver::On<CAddUpgradeServerDialog>([&](CAddUpgradeServerDialog* pDialog) {
        strTitle = pDialog->windowTitle();
        strConfirm = pDialog->GetConfirmBtn()->text();
        // Read before Enter() overwrites it: this is the port the dialog offers by itself,
        // expected to be 15100.
        strPortShown = EditText(pDialog, "m_pPortLEdit");
        // The blanks around the name are on purpose: the log and the page are expected to show
        // "lab".
        Enter(pDialog, " lab ", "127.0.0.1", 15109);
    }));
    m_pPage->Button("m_pBtnAdd")->click();

    QVERIFY(driver.Acted());
    QCOMPARE(strTitle, QString("Add"));
    QCOMPARE(strConfirm, QString("Add"));
    QCOMPARE(strPortShown, QString("15100"));
    QCOMPARE(OperationLog(), (std::vector<LogEntry>{{44, "lab"}}));
    QVERIFY(CFrameTestEngine::InformationMgr()->GetNotices().empty());
    QCOMPARE(ServerCount(), 1);
    const std::vector<CScriptedTransport::Created> vecCreates = CScriptedTransport::Instance().Creates();
    QCOMPARE(vecCreates.size(), size_t(1));
    QCOMPARE(vecCreates[0].strUrl, std::string("ws://127.0.0.1:15109"));
    // The row arrives through the notification loop, so the names can be compared only after this
    // wait, unlike the log and the server count above.
    QVERIFY(m_pPage->WaitForRows(1));
    QCOMPARE(m_pPage->Names(), QStringList({"lab"}));
    QCOMPARE(m_pPage->EnabledButtons(), QString("modify remove"));
}

void UpgradeServerMgrFrameCommandsTest::Add_WithAServerShowsTheMaximumNotice_data() {
    QTest::addColumn<QString>("search");
    QTest::newRow("server shown") << "";
    QTest::newRow("server hidden by a search") << "no such server";
}

void UpgradeServerMgrFrameCommandsTest::Add_WithAServerShowsTheMaximumNotice() {
    QFETCH(QString, search);
    QVERIFY(Build(true));
    // Emitting the signal directly applies the filter at once, without depending on how the edit
    // field reacts to typing. An empty search leaves the server visible and "no such server"
    // leaves no row, which the next line confirms.
    emit m_pPage->Frame()->findChild<OrvaneGUIToolkit::CFilterLineEdit*>("m_pLineEditSearch")->SignalFilterChanged(search);
    QCOMPARE(m_pPage->Names().isEmpty(), !search.isEmpty());

    // No dialog is expected. If one came up all the same, the driver would reject it, so the test
    // would fail at Acted() instead of blocking.
    CModalDriver driver(CModalDriver::On<CAddUpgradeServerDialog>([](CAddUpgradeServerDialog* pDialog) {
        pDialog->reject();
    }));
    // The button is off with a server; the command refuses all the same.
    QMetaObject::invokeMethod(m_pPage->Frame(), "OnBtnAddClicked");

    QVERIFY(!driver.Acted());
    const std::vector<Quenvale::CInformationMgr::Notice> vecNotices = CFrameTestEngine::InformationMgr()->GetNotices();
    QCOMPARE(vecNotices.size(), size_t(1));
    QCOMPARE(vecNotices[0].strText, QString("Devices number already achieved maximum."));
    QCOMPARE(vecNotices[0].pWidget.data(), static_cast<QWidget*>(m_pPage->Frame()));
    QVERIFY(!vecNotices[0].bWarning && !vecNotices[0].bStay && !vecNotices[0].bBeep);
    // In the second row the page showed nothing, yet the notice came: the limit goes by the
    // manager's servers and not by the visible rows.
    QCOMPARE(ServerCount(), 1);
}

void UpgradeServerMgrFrameCommandsTest::Add_RefusedShowsOneFreshErrorLine_data() {
    // Why the add is refused once the dialog is confirmed.
    QTest::addColumn<int>("cause");
    // Servers left after the refusal: 1 where another server took the endpoint during the dialog,
    // 0 where the refused one would have been the first.
    QTest::addColumn<int>("servers");
    QTest::addColumn<Corvel::Error::ErrorCode>("error");
    QTest::newRow("endpoint taken while the dialog is open") << int(kEndpointTaken) << 1 << Tamber::kErrorEndpointTaken;
    QTest::newRow("row not stored") << int(kRowNotStored) << 0 << Tamber::kErrorDatabaseWrite;
    // The manager gives no reason then: the line must not show an older one.
    QTest::newRow("server object cannot be made") << int(kServerCannotBeMade) << 0 << Corvel::Error::kNoError;
}

void UpgradeServerMgrFrameCommandsTest::Add_RefusedShowsOneFreshErrorLine() {
    QFETCH(int, cause);
    QFETCH(int, servers);
    QFETCH(Corvel::Error::ErrorCode, error);
    QVERIFY(Build(false));
    // An older error that has nothing to do with this add.
    const Corvel::Error::ErrorCode stOlder = Tamber::kErrorNotConnected;
    // If both errors had the same text, the final comparison could not tell a fresh reason from
    // the stale one planted on the next line.
    QVERIFY(ErrorText(stOlder) != ErrorText(error));
    Corvel::Error::SetLastError(stOlder);
    // Both guards are declared outside the lambda, because the file lock and the armed failure
    // must still hold after the lambda returns and the add is carried out.
    std::unique_ptr<TamberTest::CPluginDatabaseLock> pLock;
    std::unique_ptr<TamberTest::CFailNothrowNew> pFailServer;
    CModalDriver driver(CModalDriver::On<CAddUpgradeServerDialog>([&](CAddUpgradeServerDialog* pDialog) {
        if (cause == kRowNotStored) {
            // Another process holds the file through the add.
            pLock.reset(new TamberTest::CPluginDatabaseLock(TamberTest::CPluginDatabaseLock::kWrite));
        } else if (cause == kServerCannotBeMade) {
            // The add runs on this thread once the dialog is confirmed.
            pFailServer.reset(new TamberTest::CFailNothrowNew(TamberTest::CFailNothrowNew::Size{sizeof(Tamber::CUpgradeServer)}));
        } else {
            CFrameTestEngine::AddServer("other", "127.0.0.1", 15109);
        }
        Enter(pDialog, "lab", "127.0.0.1", 15109);
    }));
    m_pPage->Button("m_pBtnAdd")->click();
    // The file is released before the checks, since a failing one returns at once and cleanup()
    // still has to stop the engine.
    pLock.reset();

    QVERIFY(driver.Acted());
    // In the rows without the guard the pointer is null and the left side is false. The comparison
    // therefore also proves that the armed allocation was really asked for and refused in the
    // third row.
    QCOMPARE(pFailServer && pFailServer->Failed(), cause == kServerCannotBeMade);
    const std::vector<Quenvale::CInformationMgr::Notice> vecNotices = CFrameTestEngine::InformationMgr()->GetNotices();
    QCOMPARE(vecNotices.size(), size_t(1));
    // For the row with kNoError this expects the host's text for "no error" after "lab:", which
    // shows that the planted error was cleared and not reported.
    QCOMPARE(vecNotices[0].strText, "create device failed! lab:" + ErrorText(error));
    QVERIFY(!vecNotices[0].bWarning && !vecNotices[0].bStay && !vecNotices[0].bBeep);
    QVERIFY(OperationLog().empty());
    QCOMPARE(ServerCount(), servers);
    // Holds in the first row too: "other" was added there but not connected, so a transport could
    // come only from the refused add.
    QVERIFY(CScriptedTransport::Instance().Creates().empty());
}

// The right is checked first: without it a full list gives no "maximum" notice either.
void UpgradeServerMgrFrameCommandsTest::Add_WithoutTheRightShowsNoMaximumNotice() {
    QVERIFY(Build(true));
    // Taken away after the page was built on a full list, so both reasons to refuse apply and the
    // outcome shows which is tested first.
    Controller()->SetOperRight(UserPermission::UpgradeServerManage, false);
    CModalDriver driver(CModalDriver::On<CAddUpgradeServerDialog>([](CAddUpgradeServerDialog* pDialog) {
        pDialog->reject();
    }));
    // Calls the slot by name, which also works while the button is off, where click() would do
    // nothing. On the same thread the call is direct, so the command has finished when this
    // returns.
    QMetaObject::invokeMethod(m_pPage->Frame(), "OnBtnAddClicked");

    QVERIFY(!driver.Acted());
    // One notifying check and no notice below: the command stopped at the right before it looked
    // at the number of servers.
    QCOMPARE(NotifyingRightChecks(), 1);
    QVERIFY(CFrameTestEngine::InformationMgr()->GetNotices().empty());
    QCOMPARE(ServerCount(), 1);
}

void UpgradeServerMgrFrameCommandsTest::Modify_NameOnlyRenamesAndLogsTheNewName() {
    QVERIFY(Build(true));
    // Holding the server itself lets the test read its name and port directly, without waiting for
    // the page's rows to follow.
    const ServerRef pLocal = CFrameTestEngine::LocalServer();
    QStringList listShown;
    QString strTitle;
    QString strConfirm;
    CModalDriver driver(CModalDriver::On<CAddUpgradeServerDialog>([&](CAddUpgradeServerDialog* pDialog) {
        strTitle = pDialog->windowTitle();
        strConfirm = pDialog->GetConfirmBtn()->text();
        listShown << EditText(pDialog, "m_pLineEditName") << EditText(pDialog, "m_pIpLEdit")
                  << EditText(pDialog, "m_pPortLEdit");
        // Address and port stay as they were. The server's own endpoint must not count as taken,
        // or a plain rename would be refused.
        Enter(pDialog, "renamed", "127.0.0.1", CFrameTestEngine::kLocalPort);
    }));
    // No row is selected by the test: with its single server the page has that row selected from
    // the start.
    m_pPage->Button("m_pBtnModify")->click();

    QVERIFY(driver.Acted());
    QCOMPARE(strTitle, QString("Modify"));
    QCOMPARE(strConfirm, QString("Modify"));
    QCOMPARE(listShown, QStringList({"127.0.0.1", "127.0.0.1", "15100"}));
    QCOMPARE(pLocal->GetName(), std::string("renamed"));
    QCOMPARE(pLocal->GetPort(), CFrameTestEngine::kLocalPort);
    QCOMPARE(OperationLog(), (std::vector<LogEntry>{{45, "renamed"}}));
    QVERIFY(CFrameTestEngine::InformationMgr()->GetErrorBoxes().empty());
    // The server has its new name already, but the row changes through a notification. The macro
    // keeps the event loop running until the names match or the time is up.
    QTRY_COMPARE_WITH_TIMEOUT(m_pPage->Names(), QStringList({"renamed"}), CFramePage::kWaitMs);
}

void UpgradeServerMgrFrameCommandsTest::Modify_FailureShowsTheErrorBoxWithItsOwnReason_data() {
    QTest::addColumn<bool>("deleteMeanwhile");
    QTest::addColumn<bool>("lockFile");
    QTest::addColumn<int>("port");
    QTest::addColumn<Corvel::Error::ErrorCode>("error");
    // 15101 is the port of "second", so the edited server would end up on an endpoint that is in
    // use.
    QTest::newRow("endpoint of another server") << false << false << 15101 << Tamber::kErrorEndpointTaken;
    // 15109 is free in this row and the next, so a taken endpoint cannot be the reason for these
    // failures.
    QTest::newRow("server deleted while the dialog was open")
        << true << false << 15109 << Tamber::kErrorNoSuchGuid;
    QTest::newRow("row not written") << false << true << 15109 << Tamber::kErrorDatabaseWrite;
}

void UpgradeServerMgrFrameCommandsTest::Modify_FailureShowsTheErrorBoxWithItsOwnReason() {
    QFETCH(bool, deleteMeanwhile);
    QFETCH(bool, lockFile);
    QFETCH(int, port);
    QFETCH(Corvel::Error::ErrorCode, error);

    QVERIFY(Build(true, true));
    const ServerRef pLocal = CFrameTestEngine::LocalServer();
    // With two servers the row is looked up by name, so the test does not rely on the order in
    // which the page shows them.
    m_pPage->SelectRows({m_pPage->RowOf(QString::fromStdString(pLocal->GetName()))});
    // An older error that has nothing to do with this modify.
    Corvel::Error::SetLastError(Tamber::kErrorNotConnected);
    std::unique_ptr<TamberTest::CPluginDatabaseLock> pLock;
    CModalDriver driver(CModalDriver::On<CAddUpgradeServerDialog>([&](CAddUpgradeServerDialog* pDialog) {
        if (deleteMeanwhile) {
            // pLocal still refers to the server after its deletion, so its name and port can be
            // compared at the end in this row as well.
            CFrameTestEngine::Manager().DeleteUpgradeServer(pLocal->GetGUID());
        }
        if (lockFile) {
            pLock.reset(new TamberTest::CPluginDatabaseLock(TamberTest::CPluginDatabaseLock::kWrite));
        }
        Enter(pDialog, "local", "127.0.0.1", static_cast<uint16_t>(port));
    }));
    // Counted before the command, so that the last check sees just the transports this modify
    // would have created.
    const size_t nCreates = CScriptedTransport::Instance().Creates().size();
    m_pPage->Button("m_pBtnModify")->click();
    pLock.reset();

    QVERIFY(driver.Acted());
    const std::vector<Quenvale::CInformationMgr::ErrorBox> vecBoxes = CFrameTestEngine::InformationMgr()->GetErrorBoxes();
    QCOMPARE(vecBoxes.size(), size_t(1));
    QCOMPARE(vecBoxes[0].strErrorText, ErrorText(error));
    QCOMPARE(vecBoxes[0].strDetail, QString());
    QCOMPARE(vecBoxes[0].strTitle, QString("Modify device failed!"));
    QCOMPARE(vecBoxes[0].pWidget.data(), static_cast<QWidget*>(m_pPage->Frame()));
    // Enter() typed "local" and, in two of the rows, port 15109. Finding the old values shows that
    // a failed modify leaves neither half applied.
    QCOMPARE(pLocal->GetName(), std::string("127.0.0.1"));
    QCOMPARE(pLocal->GetPort(), CFrameTestEngine::kLocalPort);
    QVERIFY(OperationLog().empty());
    // Nothing changed, so nothing is connected again.
    QCOMPARE(CScriptedTransport::Instance().Creates().size(), nCreates);
}

void UpgradeServerMgrFrameCommandsTest::Modify_NeedsTheRightAndExactlyOneSelectedRow_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("right");
    // Whether the dialog is expected to open. It takes both the right and exactly one selected
    // row, so a single row without the right gives false.
    QTest::addColumn<bool>("dialog");

    QTest::newRow("button, one row") << "button" << QList<int>{1} << true << true;
    QTest::newRow("button, right taken away since") << "button" << QList<int>{1} << false << false;
    QTest::newRow("double click, one row") << "double click" << QList<int>{0} << true << true;
    QTest::newRow("double click, no row") << "double click" << QList<int>() << true << false;
    QTest::newRow("double click, two rows") << "double click" << QList<int>{0, 1} << true << false;
}

void UpgradeServerMgrFrameCommandsTest::Modify_NeedsTheRightAndExactlyOneSelectedRow() {
    QFETCH(QString, how);
    QFETCH(QList<int>, selected);
    QFETCH(bool, right);
    QFETCH(bool, dialog);

    QVERIFY(Build(true, true));
    // Selected while the right is still held, so the modify button is on. Taking the right away
    // afterwards does not refresh the page, and the click still reaches the command.
    m_pPage->SelectRows(selected);
    Controller()->SetOperRight(UserPermission::UpgradeServerManage, right);
    QString strNameShown;
    CModalDriver driver(CModalDriver::On<CAddUpgradeServerDialog>([&](CAddUpgradeServerDialog* pDialog) {
        strNameShown = EditText(pDialog, "m_pLineEditName");
        // A changed name that is then rejected: the unchanged names at the end show that
        // cancelling discards the edit.
        pDialog->findChild<QLineEdit*>("m_pLineEditName")->setText("changed");
        pDialog->reject();
    }));
    if (how == "button") {
        m_pPage->Button("m_pBtnModify")->click();
    } else {
        // The row under the pointer is not what counts: the selection is.
        emit m_pPage->View()->doubleClicked(m_pPage->Proxy()->index(0, 0));
    }

    QCOMPARE(driver.Acted(), dialog);
    if (dialog) {
        // Selected rows are view rows, as are the indices into Names(): for {1} the dialog must
        // have shown "second".
        QCOMPARE(strNameShown, m_pPage->Names().value(selected.value(0)));
    }
    // The right is asked for only after the selection has passed. {1} without the right gives one
    // check and no dialog, while an empty selection or {0, 1} gives no check at all.
    QCOMPARE(NotifyingRightChecks(), selected.size() == 1 ? 1 : 0);
    QVERIFY(OperationLog().empty());
    QVERIFY(CFrameTestEngine::InformationMgr()->GetErrorBoxes().empty());
    QCOMPARE(m_pPage->Names(), QStringList({"127.0.0.1", "second"}));
}

// The table model's rows move while the dialog is open: the one the selection pointed at
// goes, and a new server takes its place. The dialog's server is modified, not the new one.
void UpgradeServerMgrFrameCommandsTest::Modify_ChangesTheServerOfTheDialogWhateverHappensToTheRows() {
    QVERIFY(Build(true, true));
    QAbstractItemModel* pTable = m_pPage->Table();
    // The server in the table model's last row is modified; the one above it goes.
    const std::string strEdited = pTable->index(1, 0).data(Tamber::CUpgradeServerMgrModel::kGuidRole).toString().toStdString();
    const std::string strGone = pTable->index(0, 0).data(Tamber::CUpgradeServerMgrModel::kGuidRole).toString().toStdString();
    // The table and the view may order their rows differently, so table row 1 is translated
    // through the proxy before it is selected in the view.
    m_pPage->SelectRows({m_pPage->Proxy()->mapFromSource(pTable->index(1, 0)).row()});
    ServerRef pNewcomer;
    bool bRowsMoved = false;
    CModalDriver driver(CModalDriver::On<CAddUpgradeServerDialog>([&](CAddUpgradeServerDialog* pDialog) {
        // With table row 0 gone the edited server moves from row 1 to row 0, and the newcomer is
        // appended as row 1. A command that remembered the row number would now change the
        // newcomer.
        CFrameTestEngine::Manager().DeleteUpgradeServer(strGone);
        pNewcomer = CFrameTestEngine::AddServer("newcomer", "127.0.0.1", 15102);
        // The newcomer now stands in the row the dialog was opened for.
        bRowsMoved = QTest::qWaitFor(
            [&] {
                // A row count of 2 is also true before anything has moved, so the GUID in row 1
                // has to be compared as well. qWaitFor() keeps processing events, which lets the
                // notifications reach the model while the dialog is open.
                return pTable->rowCount() == 2 &&
                       pTable->index(1, 0).data(Tamber::CUpgradeServerMgrModel::kGuidRole).toString().toStdString() ==
                           (pNewcomer ? pNewcomer->GetGUID() : std::string());
            },
            CFramePage::kWaitMs);
        // Address and port are typed back as the dialog shows them, so the name is the only thing
        // that changes.
        Enter(pDialog, "edited", EditText(pDialog, "m_pIpLEdit"), EditText(pDialog, "m_pPortLEdit").toUShort());
    }));
    m_pPage->Button("m_pBtnModify")->click();

    QVERIFY(driver.Acted());
    // Without this the test could pass with the rows never having moved, which would prove nothing
    // about the dialog's server.
    QVERIFY(bRowsMoved);
    QVERIFY(pNewcomer);
    QCOMPARE(pNewcomer->GetName(), std::string("newcomer"));
    // Looked up by GUID, because its row is no longer the one it was selected in.
    const ServerRef pEdited = CFrameTestEngine::Manager().GetUpgradeServer(strEdited);
    QVERIFY(pEdited);
    QCOMPARE(pEdited->GetName(), std::string("edited"));
    QCOMPARE(OperationLog(), (std::vector<LogEntry>{{45, "edited"}}));
}

// The row goes only once the GUI thread handles the deletion's notification: a click before
// that finds no server for it.
void UpgradeServerMgrFrameCommandsTest::Modify_OfARowWhoseServerIsGoneOpensNoDialog() {
    QVERIFY(Build(true, true));
    const int iRow = m_pPage->RowOf("second");
    m_pPage->SelectRows({iRow});
    // The manager has dropped the server when this returns, but this thread has not processed
    // events since. The page therefore still shows both rows, as the next line confirms.
    QVERIFY(CFrameTestEngine::Manager().DeleteUpgradeServer(m_pPage->GuidAt(iRow)));
    QCOMPARE(m_pPage->Names(), QStringList({"127.0.0.1", "second"}));
    CModalDriver driver(CModalDriver::On<CAddUpgradeServerDialog>([](CAddUpgradeServerDialog* pDialog) {
        Enter(pDialog, "renamed", "127.0.0.1", 15109);
    }));
    m_pPage->Button("m_pBtnModify")->click();

    QVERIFY(!driver.Acted());
    // Not even the right was asked for, so the command gave up when the lookup of the server
    // failed.
    QCOMPARE(NotifyingRightChecks(), 0);
    QVERIFY(CFrameTestEngine::InformationMgr()->GetErrorBoxes().empty());
    QVERIFY(OperationLog().empty());
    // Waiting lets the pending notification through, and the stale row disappears.
    QVERIFY(m_pPage->WaitForRows(1));
    QCOMPARE(m_pPage->Names(), QStringList({"127.0.0.1"}));
}

void UpgradeServerMgrFrameCommandsTest::Remove_DeletesFromTheLastSelectedEntryOn_data() {
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("deleted");
    // Row 1, "second", was selected last and is deleted first; then row 0 follows. The second
    // table row reverses the selection and with it the order.
    QTest::newRow("selected top down") << QList<int>{0, 1} << QStringList{"second", "127.0.0.1"};
    QTest::newRow("selected bottom up") << QList<int>{1, 0} << QStringList{"127.0.0.1", "second"};
}

void UpgradeServerMgrFrameCommandsTest::Remove_DeletesFromTheLastSelectedEntryOn() {
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, deleted);

    QVERIFY(Build(true, true));
    QCOMPARE(m_pPage->Names(), QStringList({"127.0.0.1", "second"}));
    m_pPage->SelectRows(selected);
    QString strTitle;
    // The driver takes only a CWarningDlg and stops its timer once it has acted, so the busy
    // dialog that follows is left alone.
    CModalDriver driver(CModalDriver::On<OrvaneGUIToolkit::CWarningDlg>([&](OrvaneGUIToolkit::CWarningDlg* pDialog) {
        strTitle = pDialog->windowTitle();
        pDialog->GetConfirmBtn()->click();
    }));
    m_pPage->Button("m_pBtnDel")->click();

    QVERIFY(driver.Acted());
    QCOMPARE(strTitle, QString("Information"));
    QCOMPARE(ServerCount(), 0);
    std::vector<LogEntry> vecExpected;
    for (const QString& strName : deleted) {
        // The log keeps the order in which the deletes were carried out, so comparing whole
        // vectors checks the order as well as the names.
        vecExpected.emplace_back(46, strName.toStdString());
    }
    QCOMPARE(OperationLog(), vecExpected);
    QVERIFY(CFrameTestEngine::InformationMgr()->GetNotices().empty());
    QVERIFY(m_pPage->WaitForRows(0));
    QVERIFY(!m_pPage->View()->currentIndex().isValid());
    // With no server left there is nothing to modify or remove, and adding is possible again.
    QCOMPARE(m_pPage->EnabledButtons(), QString("add"));
}

void UpgradeServerMgrFrameCommandsTest::Remove_OneRowMakesTheRowAboveCurrent_data() {
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("left");
    QTest::newRow("second row") << 1 << "127.0.0.1";
    // There is no row above the first one, so the server that moves up into row 0 is expected to
    // become current.
    QTest::newRow("first row") << 0 << "second";
}

void UpgradeServerMgrFrameCommandsTest::Remove_OneRowMakesTheRowAboveCurrent() {
    QFETCH(int, removed);
    QFETCH(QString, left);

    QVERIFY(Build(true, true));
    m_pPage->SelectRows({removed});
    CModalDriver driver(CModalDriver::On<OrvaneGUIToolkit::CWarningDlg>(
        [](OrvaneGUIToolkit::CWarningDlg* pDialog) { pDialog->GetConfirmBtn()->click(); }));
    m_pPage->Button("m_pBtnDel")->click();

    QVERIFY(driver.Acted());
    QVERIFY(m_pPage->WaitForRows(1));
    QCOMPARE(m_pPage->Names(), QStringList({left}));
    // Row 0 in both cases: it is either the row above the removed one or the one that moved up.
    QCOMPARE(m_pPage->View()->currentIndex().row(), 0);
    // Being current is not enough, since the commands and the buttons go by the selection.
    QVERIFY(m_pPage->View()->selectionModel()->isRowSelected(0, QModelIndex()));
    QCOMPARE(m_pPage->EnabledButtons(), QString("modify remove"));
}

// The button is off then; the command asks nothing all the same.
void UpgradeServerMgrFrameCommandsTest::Remove_WithNothingSelectedAsksNothing() {
    QVERIFY(Build(true, true));
    // An empty list clears the selection that the page has made by itself.
    m_pPage->SelectRows({});
    CModalDriver driver(CModalDriver::On<OrvaneGUIToolkit::CWarningDlg>(
        [](OrvaneGUIToolkit::CWarningDlg* pDialog) { pDialog->GetConfirmBtn()->click(); }));
    QMetaObject::invokeMethod(m_pPage->Frame(), "OnDeleteBtnClicked");

    QVERIFY(!driver.Acted());
    // The empty selection ends the command before the right is checked, so the user gets no
    // message about a missing right either.
    QCOMPARE(NotifyingRightChecks(), 0);
    QCOMPARE(ServerCount(), 2);
    QVERIFY(OperationLog().empty());
}

// The second server goes while the worker deletes the first: its delete fails for itself
// rather than repeating the first one's.
void UpgradeServerMgrFrameCommandsTest::Remove_AServerGoneMeanwhileIsAskedForByItsOwnGuid() {
    QVERIFY(Build(true, true));
    m_pPage->SelectRows({0, 1});
    // Entries go from the last selected on.
    const std::string strFirst = m_pPage->GuidAt(1);
    // Both GUIDs are read before the command runs, while the rows are still there to ask.
    const std::string strGone = m_pPage->GuidAt(0);
    // On the GUI thread, as every delete, after the page's own slot.
    std::vector<std::string> vecAsked;
    // The connection is made after the page's own, so this lambda sees a delete that the page has
    // already handled. The blocking connection holds the worker until the lambda returns, so the
    // other server is gone before the worker turns to it. This kind of connection needs the signal
    // to come from another thread, or it would deadlock.
    QObject::connect(
        m_pPage->Frame(), &Tamber::CUpgradeServerMgrFrame::SignalDeleteDevice, m_pPage->Frame(),
        [&](const LPUpgradeServerLoginParam pDeviceLoginInfo) {
            vecAsked.push_back(pDeviceLoginInfo->strGUID);
            if (vecAsked.size() == 1) {
                CFrameTestEngine::Manager().DeleteUpgradeServer(strGone);
            }
        },
        Qt::BlockingQueuedConnection);
    CModalDriver confirm(CModalDriver::On<OrvaneGUIToolkit::CWarningDlg>(
        [](OrvaneGUIToolkit::CWarningDlg* pDialog) { pDialog->GetConfirmBtn()->click(); }));
    m_pPage->Button("m_pBtnDel")->click();

    QVERIFY(confirm.Acted());
    // The second request must carry the GUID of the vanished server. Had the worker reused its
    // first parameters, strFirst would appear twice.
    QCOMPARE(vecAsked, (std::vector<std::string>{strFirst, strGone}));
    // Only the delete that succeeded is logged. The other server was removed directly through the
    // manager, so the page's own delete for it failed and left no entry.
    QCOMPARE(OperationLog(), (std::vector<LogEntry>{{46, "second"}}));
    QCOMPARE(ServerCount(), 0);
}

void UpgradeServerMgrFrameCommandsTest::Commands_CancelledOrWithoutTheRightChangeNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("right");
    QTest::newRow("add cancelled") << "m_pBtnAdd" << true;
    QTest::newRow("add, right taken away since the button was enabled") << "m_pBtnAdd" << false;
    QTest::newRow("remove not confirmed") << "m_pBtnDel" << true;
    QTest::newRow("remove, right taken away since the button was enabled") << "m_pBtnDel" << false;
}

void UpgradeServerMgrFrameCommandsTest::Commands_CancelledOrWithoutTheRightChangeNothing() {
    QFETCH(QString, button);
    QFETCH(bool, right);
    // Add needs an empty list, remove a server.
    QVERIFY(Build(button == "m_pBtnDel"));
    // 0 for the add rows and 1 for the remove rows; the command must leave it as it is.
    const int iServers = ServerCount();
    QAbstractButton* pButton = m_pPage->Button(qPrintable(button));
    // click() on a disabled button does nothing, so without this check the rows that expect no
    // change would pass without running the command.
    QVERIFY(pButton->isEnabled());
    // The page is not told to refresh, so the button stays on and the command itself has to notice
    // the missing right.
    Controller()->SetOperRight(UserPermission::UpgradeServerManage, right);
    // The user backs out of whatever dialog comes.
    CModalDriver driver(CModalDriver::On<OrvaneGUIToolkit::CBaseDialogWithBottom>(
        [](OrvaneGUIToolkit::CBaseDialogWithBottom* pDialog) { pDialog->GetCancelBtn()->click(); }));
    pButton->click();

    // With the right the dialog opens and is cancelled; without it no dialog may appear.
    QCOMPARE(driver.Acted(), right);
    // One check in both cases: the command asks for the right before its dialog, whether or not it
    // is granted.
    QCOMPARE(NotifyingRightChecks(), 1);
    QCOMPARE(ServerCount(), iServers);
    QVERIFY(OperationLog().empty());
    QVERIFY(CFrameTestEngine::InformationMgr()->GetNotices().empty());
}

// The busy dialog stays through Escape, so the command goes on only once the worker is done.
void UpgradeServerMgrFrameCommandsTest::Remove_BusyDialogOutlastsEscapeWhileTheWorkerRuns() {
    QVERIFY(Build(true, true));
    m_pPage->SelectRows({0, 1});
    // Holds the worker after its first delete until Escape has been pressed.
    QSemaphore semEscaped;
    // Atomic, because the slot below runs on the worker's thread while the test function reads the
    // values on the GUI thread.
    std::atomic<int> iDeletesSeen{0};
    std::atomic<bool> bHeld{false};
    // A direct connection runs the lambda on the thread that emits, so it is the worker that is
    // held. A queued one would hold the GUI thread, which must stay free to handle the Escape key.
    QObject::connect(
        m_pPage->Frame(), &Tamber::CUpgradeServerMgrFrame::SignalDeleteDevice, m_pPage->Frame(),
        [&](const LPUpgradeServerLoginParam) {
            // fetch_add() returns the value before the addition, so only the first delete sees 0
            // and waits; the second passes straight through.
            if (iDeletesSeen.fetch_add(1) == 0) {
                // The wait is limited: if the busy dialog never came, the worker would go on after
                // the time-out with bHeld false, and the test would fail instead of hanging.
                bHeld = semEscaped.tryAcquire(1, CFramePage::kWaitMs);
            }
        },
        Qt::DirectConnection);
    bool bShownAfterEscape = false;
    int iLoggedAtEscape = -1;
    CModalDriver confirm(CModalDriver::On<OrvaneGUIToolkit::CWarningDlg>(
        [](OrvaneGUIToolkit::CWarningDlg* pDialog) { pDialog->GetConfirmBtn()->click(); }));
    // Both drivers run from the start. While the warning is open this one finds a modal window of
    // another type and leaves it, then acts once the busy dialog has replaced it.
    CModalDriver escape(CModalDriver::On<OrvaneGUIToolkit::CChaseDialog>([&](OrvaneGUIToolkit::CChaseDialog* pDialog) {
        QTest::keyClick(pDialog, Qt::Key_Escape);
        // keyClick() delivers the key before it returns, so a dialog that closes on Escape would
        // already be hidden here.
        bShownAfterEscape = pDialog->isVisible();
        iLoggedAtEscape = static_cast<int>(OperationLog().size());
        // Released after the readings above, since from here on the worker may finish and the
        // dialog may close.
        semEscaped.release();
    }));
    m_pPage->Button("m_pBtnDel")->click();

    QVERIFY(confirm.Acted());
    QVERIFY(escape.Acted());
    QVERIFY(bHeld);
    QVERIFY(bShownAfterEscape);
    // The worker was held at its first delete, so that one may be logged at this point and the
    // second may not: 0 or 1. A start value of -1 left over from a dialog that never came is ruled
    // out by escape.Acted().
    QVERIFY(iLoggedAtEscape <= 1);
    // Both deletes ran before the command returned.
    QCOMPARE(iDeletesSeen.load(), 2);
    QCOMPARE(OperationLog().size(), size_t(2));
    QCOMPARE(ServerCount(), 0);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void UpgradeServerMgrFrameCommandsTest::Refresh_AClickConnectsAServerWithoutHandle() {
    QVERIFY(Build(true));
    // The click needs real coordinates, and the view's rectangles are reliable only once the page
    // is shown and laid out.
    QVERIFY(m_pPage->Show());
    const ServerRef pLocal = CFrameTestEngine::LocalServer();
    QVERIFY(!pLocal->IsClientOpen());
    QTreeView* pView = m_pPage->View();
    // visualRect() answers in the coordinates of the viewport, which is why the clicks below are
    // sent to viewport() and not to the view itself.
    const QRect rcRefresh = pView->visualRect(m_pPage->Proxy()->index(0, 4));
    QVERIFY(rcRefresh.isValid());

    QTest::mouseClick(pView->viewport(), Qt::LeftButton, Qt::NoModifier, rcRefresh.center());
    // Checked without waiting: the click is delivered directly, and the client must have been
    // opened within it.
    QVERIFY(pLocal->IsClientOpen());
    std::vector<CScriptedTransport::Created> vecCreates = CScriptedTransport::Instance().Creates();
    QCOMPARE(vecCreates.size(), size_t(1));
    QCOMPARE(vecCreates[0].strUrl, std::string("ws://127.0.0.1:15100"));

    // The client holds its handle now: another click leaves the link to the transport.
    QTest::mouseClick(pView->viewport(), Qt::LeftButton, Qt::NoModifier,
                      pView->visualRect(m_pPage->Proxy()->index(0, 1)).center());
    // The second click landed on column 1 of the same row. The count stays at the one transport
    // the first click created.
    QCOMPARE(CScriptedTransport::Instance().Creates().size(), size_t(1));
}

void UpgradeServerMgrFrameCommandsTest::Settings_ApplyTheHostsPortAndSwitch_data() {
    QTest::addColumn<bool>("startEnabled");
    QTest::addColumn<bool>("hostObject");
    QTest::addColumn<int>("hostPort");
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<int>("localPort");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("connects");  // transports created: only a server switched on connects

    QTest::newRow("unchanged") << true << true << 15100 << true << 15100 << true << 0;
    // The port changes while the switch stays on. The servers were already enabled and have no
    // open client, so no transport is expected.
    QTest::newRow("new port") << true << true << 15105 << true << 15105 << true << 0;
    QTest::newRow("switched off") << true << true << 15100 << false << 15100 << false << 0;
    QTest::newRow("new port, switched off") << true << true << 15105 << false << 15105 << false << 0;
    // Both servers go from disabled to enabled, and each connects once, which makes 2 transports.
    QTest::newRow("switched on") << false << true << 15100 << true << 15100 << true << 2;
    QTest::newRow("still off") << false << true << 15100 << false << 15100 << false << 0;
    // Without the host object the settings count as port 0 and switched off, although the servers
    // started out enabled.
    QTest::newRow("host object missing") << true << false << 0 << false << 0 << false << 0;
}

void UpgradeServerMgrFrameCommandsTest::Settings_ApplyTheHostsPortAndSwitch() {
    QFETCH(bool, startEnabled);
    QFETCH(bool, hostObject);
    QFETCH(int, hostPort);
    QFETCH(bool, switchOn);
    QFETCH(int, localPort);
    QFETCH(bool, enabled);
    QFETCH(int, connects);

    QVERIFY(Build(true, true));
    const ServerRef pLocal = CFrameTestEngine::LocalServer();
    const ServerRef pSecond = CFrameTestEngine::Manager().GetUpgradeServer(m_pPage->GuidAt(m_pPage->RowOf("second")));
    QVERIFY(pLocal && pSecond);
    // Enabled but not connected, as after a start: a server told to be enabled again connects.
    QVERIFY(pLocal->IsEnabled() && pSecond->IsEnabled());
    QVERIFY(!pLocal->IsClientOpen() && !pSecond->IsClientOpen());
    // Both servers are switched off, since the one added by hand is expected to follow the host's
    // switch as well.
    if (!startEnabled) {
        pLocal->SetEnable(false);
        pSecond->SetEnable(false);
    }
    const std::string strLocalName = pLocal->GetName();
    // The new values must be in place before the signal, which carries none itself: they are read
    // from the host object while it is handled.
    m_engine.Config().Set(static_cast<uint16_t>(hostPort), switchOn);
    if (!hostObject) {
        Corvel::CSingleton<Tamber::CPluginContext>::Instance().SetHostInterface2(nullptr);
    }
    // The checks follow without waiting, so the changes have to be applied before the emit
    // returns.
    emit Controller()->SignalUpgradeServerParamsChanged();

    QCOMPARE(int(pLocal->GetPort()), localPort);
    QCOMPARE(pLocal->GetName(), strLocalName);
    QCOMPARE(pLocal->GetAddress(), std::string("127.0.0.1"));
    QCOMPARE(pLocal->IsEnabled(), enabled);
    // Added by hand: keeps its port, follows the switch.
    QCOMPARE(int(pSecond->GetPort()), 15101);
    // Same expectation as for the local server, while the port stays at 15101: the switch applies
    // to both servers and the port to the automatically added one.
    QCOMPARE(pSecond->IsEnabled(), enabled);
    QCOMPARE(int(CScriptedTransport::Instance().Creates().size()), connects);
}

// The page shows the host's text for the engine's and the client's errors: the two sides must
// name the same values, or the user reads "Unknown error".
void UpgradeServerMgrFrameCommandsTest::Errors_AreTheOnesTheHostHasTextsFor_data() {
    QTest::addColumn<Corvel::Error::ErrorCode>("plugin");
    QTest::addColumn<Corvel::Error::ErrorCode>("host");
    QTest::newRow("deleted or open") << Tamber::kErrorDeletedOrOpen << Quenvale::kErrorDeletedOrOpen;
    QTest::newRow("no such GUID") << Tamber::kErrorNoSuchGuid << Quenvale::kErrorNoSuchGuid;
    QTest::newRow("endpoint taken") << Tamber::kErrorEndpointTaken << Quenvale::kErrorEndpointTaken;
    QTest::newRow("server limit") << Tamber::kErrorServerLimit << Quenvale::kErrorServerLimit;
    QTest::newRow("disabled") << Tamber::kErrorDisabled << Quenvale::kErrorDisabled;
    QTest::newRow("database write") << Tamber::kErrorDatabaseWrite << Quenvale::kErrorDatabaseWrite;
    QTest::newRow("not connected") << Tamber::kErrorNotConnected << Quenvale::kErrorNotConnected;
    // This pair is not two named constants: TransportError() wraps a code of the transport, and
    // the host's side is spelled out as module and code. The code has to come through unchanged.
    QTest::newRow("transport's own code") << Tamber::TransportError(NET_ERR_CONNECTION_LOST)
                                          << Corvel::Error::ErrorCode{Quenvale::kModuleTransport, NET_ERR_CONNECTION_LOST};
}

void UpgradeServerMgrFrameCommandsTest::Errors_AreTheOnesTheHostHasTextsFor() {
    QFETCH(Corvel::Error::ErrorCode, plugin);
    QFETCH(Corvel::Error::ErrorCode, host);
    // Compared field by field, so that a failure shows whether the module or the code differs.
    QCOMPARE(plugin.iModule, host.iModule);
    QCOMPARE(plugin.iCode, host.iCode);
}

TAMBER_QTEST_CLASS(UpgradeServerMgrFrameCommandsTest)
#include "UpgradeServerMgrFrameCommandsTest.moc"
