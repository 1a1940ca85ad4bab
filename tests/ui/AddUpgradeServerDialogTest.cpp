/*
 * Drives the add and modify dialog through its child widgets, found by object name, and checks
 * what it writes into the caller's record. Text set with setText passes by the validators and so
 * reaches the checks made on confirmation, while text sent as key events meets the limits of the
 * edits. The dialog stores first and checks afterwards, so a refused confirmation changes the
 * record too. The local code page and the tooltip are shared by the process and reset after each
 * test.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <functional>

#include "QtTestMain.h"
#include "corvel/CodePage.h"
#include "guitoolkit/UnicodeConvert.h"
#include "ui/AddUpgradeServerDialog.h"

using Tamber::CAddUpgradeServerDialog;

namespace {

// Gives null for an unknown name, and callers use the result unchecked, so a renamed widget
// crashes the test.
QLineEdit* Edit(QWidget& dialog, const char* pszName) {
    return dialog.findChild<QLineEdit*>(pszName);
}

// Types the text as keys; keyClicks takes ASCII only.
void Type(QWidget* pWidget, const QString& strText) {
    for (const QChar ch : strText) {
        // The character travels as the event's text, so the key code does not matter and any
        // character can be sent.
        QTest::sendKeyEvent(QTest::Click, pWidget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Runs fnAct inside the modal loop of the next dialog that opens.
void ActInNextModal(std::function<void(QWidget*)> fnAct) {
    // Without a parent the timer would leak, so it deletes itself once it has acted. If no dialog
    // opens, it keeps firing.
    auto* pTimer = new QTimer();
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, fnAct] {
        QWidget* pModal = QApplication::activeModalWidget();
        if (pModal != nullptr) {
            // Stopped before fnAct runs, as fnAct may process events and would otherwise be
            // entered again. deleteLater is needed because the timer is still inside its own
            // signal.
            pTimer->stop();
            pTimer->deleteLater();
            fnAct(pModal);
        }
    });
    // An interval of 0 fires on each pass of the event loop, including the one exec() starts.
    pTimer->start(0);
}

}  // namespace

class AddUpgradeServerDialogTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void Confirmation_StoresThenChecksInOrder_data();
    void Confirmation_StoresThenChecksInOrder();
    void AddMode_StartsWithTheFormsTexts();
    void ModifyMode_ShowsTheRecord();
    void CloseAfterFailedConfirmation_IsNotAccepted();
    void TypedName_FitsTheStoredTextField_data();
    void TypedName_FitsTheStoredTextField();
    void TypedAddress_IsAsciiOfAtMost64Characters();
};

// Qt Test calls this after each test function and each data row. Without it a row's code page
// would reach later tests, and an old tooltip could pass for a new message.
void AddUpgradeServerDialogTest::cleanup() {
    Corvel::CodePage::SetLocalCodePage("UTF-8");
    QToolTip::hideText();
}

// An empty message: accepted. The edits are filled as the caller's record could fill them,
// without their validators' say.
void AddUpgradeServerDialogTest::Confirmation_StoresThenChecksInOrder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("byEnter");
    // The message is also the expected tooltip, focus is the object name of the edit at fault, and
    // the stored columns hold the record after the attempt, refused or not.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedAddress");
    QTest::addColumn<int>("storedPort");

    const QString kName("Nick name cannot be empty.");
    const QString kEmptyAddress("Address cannot be empty.");
    const QString kBadAddress("IP Address not correct.");
    const QString kPort("Port No. ranges from 1 to 65535.");

    QTest::newRow("all good, IPv4") << "Lab" << "10.0.0.1" << "15100" << false << "" << "" << "Lab" << "10.0.0.1" << 15100;
    QTest::newRow("all good, IPv6") << "Lab" << "fe80::1" << "80" << false << "" << "" << "Lab" << "fe80::1" << 80;
    QTest::newRow("Enter confirms") << "Lab" << "10.0.0.1" << "8080" << true << "" << "" << "Lab" << "10.0.0.1" << 8080;
    QTest::newRow("blanks trimmed") << "  Lab 2 " << " 10.0.0.1  " << " 443 " << false << "" << ""
                                    << "Lab 2" << "10.0.0.1" << 443;
    QTest::newRow("empty name, Enter") << "" << "10.0.0.1" << "80" << true << kName << "m_pLineEditName" << ""
                                       << "10.0.0.1" << 80;
    QTest::newRow("blank name") << "   " << "10.0.0.1" << "80" << false << kName << "m_pLineEditName" << ""
                                << "10.0.0.1" << 80;
    // All three fields are wrong here; the name is reported, which shows that it is checked first.
    QTest::newRow("empty name before bad address") << "" << "10.0.0" << "0" << false << kName << "m_pLineEditName"
                                                   << "" << "10.0.0" << 0;
    // Trimming comes before the check, so blanks count as empty and not as a malformed address.
    QTest::newRow("blank address") << "Lab" << "  " << "80" << false << kEmptyAddress << "m_pIpLEdit" << "Lab" << ""
                                   << 80;
    // 256 is one above the largest value of an IPv4 part.
    QTest::newRow("address neither IPv4 nor IPv6") << "Lab" << "10.0.0.256" << "80" << false << kBadAddress
                                                   << "m_pIpLEdit" << "Lab" << "10.0.0.256" << 80;
    // "::" may stand only once in an IPv6 address, or the length of each gap would be unknown.
    QTest::newRow("IPv6 with two gaps") << "Lab" << "fe80::1::2" << "80" << false << kBadAddress << "m_pIpLEdit"
                                        << "Lab" << "fe80::1::2" << 80;
    // A text that is no number is stored as 0, which the range check then refuses.
    QTest::newRow("empty port") << "Lab" << "10.0.0.1" << "" << false << kPort << "m_pPortLEdit" << "Lab"
                                << "10.0.0.1" << 0;
    QTest::newRow("port 0") << "Lab" << "10.0.0.1" << "0" << false << kPort << "m_pPortLEdit" << "Lab" << "10.0.0.1"
                            << 0;
    QTest::newRow("port 65535") << "Lab" << "10.0.0.1" << "65535" << false << "" << "" << "Lab" << "10.0.0.1"
                                << 65535;
    // One above the 16-bit maximum: stored as 0, while 65535 in the row before is accepted.
    QTest::newRow("port 65536") << "Lab" << "10.0.0.1" << "65536" << false << kPort << "m_pPortLEdit" << "Lab"
                                << "10.0.0.1" << 0;
    // The whole text must be a number: the result is 0 and not the leading 80.
    QTest::newRow("port not a number") << "Lab" << "10.0.0.1" << "80a" << false << kPort << "m_pPortLEdit" << "Lab"
                                       << "10.0.0.1" << 0;
}

void AddUpgradeServerDialogTest::Confirmation_StoresThenChecksInOrder() {
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(bool, byEnter);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QString, storedName);
    QFETCH(QString, storedAddress);
    QFETCH(int, storedPort);

    UpgradeServerLoginParam stRecord;
    // The dialog has no field for the GUID, so it must come through unchanged.
    stRecord.strGUID = "GUID-KEPT";
    CAddUpgradeServerDialog dialog(nullptr, false, &stRecord);
    dialog.show();
    // Focus and tooltips need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit* pName = Edit(dialog, "m_pLineEditName");
    Edit(dialog, "m_pLineEditName")->setText(name);
    Edit(dialog, "m_pIpLEdit")->setText(address);
    Edit(dialog, "m_pPortLEdit")->setText(port);
    // Enter comes in an edit, as the user presses it there.
    pName->setFocus();

    if (byEnter) {
        QTest::keyClick(pName, Qt::Key_Return);
    } else {
        QTest::mouseClick(dialog.GetConfirmBtn(), Qt::LeftButton);
    }

    // Compared before the outcome is looked at, because the record is filled in both cases.
    QCOMPARE(stRecord.strName, storedName);
    QCOMPARE(stRecord.strAddress, storedAddress);
    QCOMPARE(int(stRecord.usPort), storedPort);
    QCOMPARE(stRecord.strGUID, std::string("GUID-KEPT"));
    if (message.isEmpty()) {
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        return;
    }
    QVERIFY(dialog.isVisible());
    // Rejected is also the result of a dialog that has not been finished, so it is isVisible()
    // that shows it stayed open.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.focusWidget() != nullptr);
    // Focus began in the name edit, so for address and port errors it has to move.
    QCOMPARE(dialog.focusWidget()->objectName(), focus);
    // Runs the event loop until the tooltip is up, as it may appear a little after the click.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), message);
}

void AddUpgradeServerDialogTest::AddMode_StartsWithTheFormsTexts() {
    UpgradeServerLoginParam stRecord;
    stRecord.strName = "ignored";
    stRecord.strAddress = "10.9.9.9";
    // With false the dialog takes nothing from the record: the name and address set above must not
    // show up.
    CAddUpgradeServerDialog dialog(nullptr, false, &stRecord);

    QCOMPARE(Edit(dialog, "m_pLineEditName")->text(), QString());
    QCOMPARE(Edit(dialog, "m_pIpLEdit")->text(), QString());
    // This port is the form's own text; the record's port is 80 at this moment.
    QCOMPARE(Edit(dialog, "m_pPortLEdit")->text(), QString("15100"));
    QCOMPARE(Edit(dialog, "m_pPortLEdit")->toolTip(), QString("Port No. ranges from 1 to 65535."));
    QCOMPARE(dialog.findChild<QLabel*>("m_pLabelName")->text(), QString("Nick Name:"));
    QCOMPARE(dialog.findChild<QLabel*>("m_pLabelIP")->text(), QString("IP Address:"));
    QCOMPARE(dialog.findChild<QLabel*>("m_pLabelPort")->text(), QString("Port:"));
    // isVisibleTo() works before show(), where isVisible() would still be false.
    QVERIFY(dialog.GetCloseBtn()->isVisibleTo(&dialog));
    // The record keeps its own values until the first confirmation.
    QCOMPARE(int(stRecord.usPort), 80);
    QCOMPARE(stRecord.strName, QString("ignored"));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.focusWidget(), Edit(dialog, "m_pLineEditName"));
}

void AddUpgradeServerDialogTest::ModifyMode_ShowsTheRecord() {
    UpgradeServerLoginParam stRecord;
    stRecord.strName = "Lab";
    stRecord.strAddress = "fe80::1";
    stRecord.usPort = 15100;
    CAddUpgradeServerDialog dialog(nullptr, true, &stRecord);

    QCOMPARE(Edit(dialog, "m_pLineEditName")->text(), QString("Lab"));
    QCOMPARE(Edit(dialog, "m_pIpLEdit")->text(), QString("fe80::1"));
    QCOMPARE(Edit(dialog, "m_pPortLEdit")->text(), QString("15100"));

    // A new dialog is made for the second value, as the edits are filled during construction. One
    // digit must appear without padding.
    stRecord.usPort = 8;
    CAddUpgradeServerDialog other(nullptr, true, &stRecord);
    QCOMPARE(Edit(other, "m_pPortLEdit")->text(), QString("8"));
}

void AddUpgradeServerDialogTest::CloseAfterFailedConfirmation_IsNotAccepted() {
    UpgradeServerLoginParam stRecord;
    CAddUpgradeServerDialog dialog(nullptr, false, &stRecord);
    bool bStayedOpen = false;
    // Arranged before exec(), which does not return until the dialog closes.
    ActInNextModal([&](QWidget* pModal) {
        Edit(dialog, "m_pLineEditName")->setText("Lab");
        // 300 is too large for an IPv4 part, so the confirmation fails and leaves the dialog open.
        Edit(dialog, "m_pIpLEdit")->setText("10.0.0.300");
        QTest::mouseClick(dialog.GetConfirmBtn(), Qt::LeftButton);
        // Read between the two clicks, since the second one closes the dialog.
        bStayedOpen = pModal == &dialog && dialog.isVisible();
        QTest::mouseClick(dialog.GetCloseBtn(), Qt::LeftButton);
    });

    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(bStayedOpen);
    // The refused values are in the record although the dialog was cancelled, so a caller must
    // look at the result before using it. The port went from 80 to the form's 15100 in the same
    // way.
    QCOMPARE(stRecord.strName, QString("Lab"));
    QCOMPARE(stRecord.strAddress, QString("10.0.0.300"));
    QCOMPARE(int(stRecord.usPort), 15100);
}

// The server list keeps at most 64 bytes of a name in the local code page: the edit admits no
// more than that, so what was typed is what is stored.
void AddUpgradeServerDialogTest::TypedName_FitsTheStoredTextField_data() {
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("keptCharacters");

    const QString str30Han = QString(30, QChar(0x4E2D));
    // 40 are typed and 32 stay, only 32 bytes: here the limit is the number of characters.
    QTest::newRow("ASCII: 32 characters") << "UTF-8" << QString(40, 'a') << 32;
    // This character takes 3 bytes in UTF-8: 21 make 63 bytes, and one more would make 66, above
    // 64.
    QTest::newRow("3-byte characters: 21 of them") << "UTF-8" << str30Han << 21;
    // 30 characters of 2 bytes make 60, within both limits, so left(32) returns all 30.
    QTest::newRow("2-byte characters: 32 of them") << "GB18030" << str30Han << 32;
    // One byte each would leave room for 64, yet the limit of 32 characters still holds.
    QTest::newRow("1-byte code page: 32 characters") << "ISO-8859-1" << QString(40, QChar(0xE9)) << 32;
}

void AddUpgradeServerDialogTest::TypedName_FitsTheStoredTextField() {
    QFETCH(QString, codePage);
    QFETCH(QString, typed);
    QFETCH(int, keptCharacters);
    // Set before the dialog is built, because the byte length of a name depends on it.
    Corvel::CodePage::SetLocalCodePage(codePage.toStdString());

    UpgradeServerLoginParam stRecord;
    CAddUpgradeServerDialog dialog(nullptr, false, &stRecord);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit* pName = Edit(dialog, "m_pLineEditName");
    pName->setFocus();
    // Typed and not set, so that the edit can refuse the characters beyond its limit.
    Type(pName, typed);
    Edit(dialog, "m_pIpLEdit")->setText("10.0.0.1");
    QTest::mouseClick(dialog.GetConfirmBtn(), Qt::LeftButton);

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(stRecord.strName, typed.left(keptCharacters));
    // Measured in the local code page, where the 64 bytes count.
    QVERIFY(OrvaneGUIToolkit::ConvertFromUnicode(stRecord.strName).size() <= 64);
}

void AddUpgradeServerDialogTest::TypedAddress_IsAsciiOfAtMost64Characters() {
    UpgradeServerLoginParam stRecord;
    CAddUpgradeServerDialog dialog(nullptr, false, &stRecord);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit* pAddress = Edit(dialog, "m_pIpLEdit");
    pAddress->setFocus();

    // Full-width digits look like an address but are not ASCII.
    Type(pAddress, QString::fromUtf8("\xef\xbc\x91\xef\xbc\x90") + QString(70, '1'));
    // Of the 72 characters typed, the two full-width digits are refused and the first 64 of the 70
    // ASCII ones stay.
    QCOMPARE(pAddress->text(), QString(64, '1'));
}

TAMBER_QTEST_CLASS(AddUpgradeServerDialogTest)
#include "AddUpgradeServerDialogTest.moc"
