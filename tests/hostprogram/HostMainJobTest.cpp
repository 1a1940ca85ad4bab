// The host program's main job in process: the plug-in module loaded by the host's session,
// its page in the host's window on the offscreen platform, reference upgrade servers on
// loopback, and the page driven as a user drives it.
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "HostSession.h"
#include "ModalDriver.h"
#include "ProgramRun.h"
#include "corvel/FileUtil.h"
#include "guitoolkit/BaseDialogWithBottom.h"
#include "guitoolkit/ObjectSingleton.h"
#include "guitoolkit/WarningDlg.h"
#include "quenvale/PublicClientController.h"

using TamberTest::CModalDriver;
using TamberTest::CReferenceServerRun;

namespace {

// Upper limit for a single wait; a wait ends as soon as its condition holds.
const int kTimeoutMs = 30000;
// What the page's table answers for a server whose link is established: the page model's
// kConnectedRole, which the host reads through the model alone.
const int kConnectedRole = 361;

CPublicClientController* Controller() {
    return OrvaneGUIToolkit::CObjectSingleton<CPublicClientController>::Instance();
}

// The log as plain pairs of type number and text, which can be compared with a literal list in one
// check.
std::vector<std::pair<int, std::string>> OperationLog() {
    std::vector<std::pair<int, std::string>> vecEntries;
    for (const orvanedesk::OperationLogStruct& stEntry : Controller()->GetOperationLog()) {
        vecEntries.emplace_back(static_cast<int>(stEntry.eLogType), stEntry.strContent);
    }
    return vecEntries;
}

}  // namespace

class HostMainJobTest : public QObject {
    Q_OBJECT

private slots:
    void ThePageConnectsTheLocalServerAndThenOneAddedInTheDialog();
};

void HostMainJobTest::ThePageConnectsTheLocalServerAndThenOneAddedInTheDialog() {
    CReferenceServerRun local;
    CReferenceServerRun second;
    QVERIFY(local.Port() != 0 && second.Port() != 0);

    HostOptions stOptions;
    stOptions.usLocalPort = local.Port();
    stOptions.strPluginPath = TAMBER_MODULE_PATH;
    CHostSession session(stOptions);
    QString strError;
    QVERIFY2(session.Start(strError), qPrintable(strError));
    CHostWindow* pWindow = session.GetWindow();
    QVERIFY(pWindow != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(pWindow));
    QCOMPARE(pWindow->GetNavigation()->model()->index(0, 0).data().toString(), QString("Upgrade Server"));
    QWidget* pPage = pWindow->GetPage();
    auto* pTable = pPage->findChild<QTreeView*>("m_pTableViewUpgradeServer");
    QVERIFY(pTable != nullptr);
    QAbstractItemModel* pRows = pTable->model();
    const auto connectedServer = [&](const QString& strName) {
        return pRows->rowCount() == 1 && pRows->index(0, 0).data().toString() == strName &&
               pRows->index(0, 0).data(kConnectedRole).toBool();
    };

    // The local server: added at the first start, connected when the page came.
    QVERIFY(QTest::qWaitFor([&] { return connectedServer("127.0.0.1"); }, kTimeoutMs));

    // The page keeps one server: the local one goes first.
    pTable->setCurrentIndex(pRows->index(0, 0));
    CModalDriver confirm(CModalDriver::On<OrvaneGUIToolkit::CWarningDlg>(
        [](OrvaneGUIToolkit::CWarningDlg* pDialog) { pDialog->GetConfirmBtn()->click(); }));
    pPage->findChild<QAbstractButton*>("m_pBtnDel")->click();
    QVERIFY(confirm.Acted());
    QVERIFY(QTest::qWaitFor([&] { return pRows->rowCount() == 0; }, kTimeoutMs));

    CModalDriver enter([&](QWidget* pModal) {
        auto* pDialog = qobject_cast<OrvaneGUIToolkit::CBaseDialogWithBottom*>(pModal);
        if (pDialog == nullptr || QString(pModal->metaObject()->className()) != "Tamber::CAddUpgradeServerDialog") {
            return false;
        }
        pDialog->findChild<QLineEdit*>("m_pLineEditName")->setText("second");
        pDialog->findChild<QLineEdit*>("m_pIpLEdit")->setText("127.0.0.1");
        pDialog->findChild<QLineEdit*>("m_pPortLEdit")->setText(QString::number(second.Port()));
        pDialog->GetConfirmBtn()->click();
        return true;
    });
    QAbstractButton* pAdd = pPage->findChild<QAbstractButton*>("m_pBtnAdd");
    QVERIFY(pAdd->isEnabled());
    pAdd->click();
    QVERIFY(enter.Acted());
    QVERIFY(QTest::qWaitFor([&] { return connectedServer("second"); }, kTimeoutMs));
    QCOMPARE(OperationLog(), (std::vector<std::pair<int, std::string>>{{46, "127.0.0.1"}, {44, "second"}}));

    // The picture shows the page while its table says the server is connected.
    const QString strPicture = QString::fromStdString(Corvel::FileUtil::GetCurExeDirUtf8()) + "page.png";
    QVERIFY(pWindow->SavePicture(strPicture));
    QVERIFY(connectedServer("second"));
    const QImage picture(strPicture);
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.size(), pWindow->size() * pWindow->devicePixelRatioF());

    session.Stop();
    QCOMPARE(session.GetWindow(), nullptr);
    for (CReferenceServerRun* pServer : {&local, &second}) {
        const QJsonObject reply =
            pServer->Command("{\"cmd\": \"wait\", \"until\": {\"connections\": 1, \"closed\": 1}, \"timeout\": 30}");
        QVERIFY2(reply.value("ok").toBool(), QJsonDocument(reply).toJson().constData());
        QCOMPARE(reply.value("counts").toObject().value("deviations").toInt(), 0);
    }
}

// Sets up the environment before QApplication is made and the plug-in is loaded, since both read
// it from then on.
int main(int argc, char** argv) {
    // The plug-in keeps its database in a folder of the test's own.
    char szTemplate[] = "/tmp/tamber-mainjob-XXXXXX";
    // mkdtemp writes the final name into the buffer, which is why it is an array and not a pointer
    // to a literal.
    const char* pszDir = ::mkdtemp(szTemplate);
    if (pszDir == nullptr) {
        return 1;
    }
    // The slash added below is needed because file names are appended directly to the folder, as
    // the test does with "page.png".
    const std::string strDir = pszDir;
    ::setenv(Corvel::FileUtil::kExeDirEnv, (strDir + "/").c_str(), 1);
    // Logging is switched off unless this variable is exactly "1". The final 0 in the two setenv
    // calls below keeps a value that the caller has already set.
    const char* pszStderr = std::getenv("CORVEL_LOG_STDERR");
    if (pszStderr == nullptr || std::strcmp(pszStderr, "1") != 0) {
        ::setenv("CORVEL_LOG_OFF", "1", 0);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Declared outside the block, whose end destroys the test and the application before the
    // folder is removed.
    int iResult = 0;
    {
        QApplication app(argc, argv);
        HostMainJobTest test;
        iResult = QTest::qExec(&test, argc, argv);
    }
    // With an error code remove_all doesn't throw, so a failed clean-up can't change the test's
    // result.
    std::error_code error;
    std::filesystem::remove_all(strDir, error);
    return iResult;
}

#include "HostMainJobTest.moc"
