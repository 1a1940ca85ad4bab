// The page wrapper, and the page as the plug-in object creates and destroys it.
#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AbstractManagerUI.h"
#include "FramePage.h"
#include "FrameTestEngine.h"
#include "QtTestMain.h"
#include "ScriptedTransport.h"
#include "Tamber.h"
#include "TestDatabase.h"
#include "guitoolkit/File.h"
#include "quenvale/PublicClientController.h"
#include "support/Wait.h"
#include "ui/UpgradeServerMgrFrame.h"

using TamberTest::CFramePage;
using TamberTest::CFrameTestEngine;

namespace {

// A path that starts with ":/" names a Qt resource, so the sheet has to be compiled into the test
// program.
const char kStyleSheet[] = ":/OrvaneDesk/Qss/Qss/Tamber/Tamber.qss";

}  // namespace

// Q_OBJECT in a .cpp file needs the .moc include at the end of the file; without it the slots have
// no meta-object code to be run by.
class AbstractManagerUITest : public QObject {
    Q_OBJECT

private slots:
    void Wrapper_HandsOutThePageAndPassesTheStateRefreshOn();
    void Plugin_CreatesThePageAndConnectsEveryServerBeforeReturning();
};

void AbstractManagerUITest::Wrapper_HandsOutThePageAndPassesTheStateRefreshOn() {
    CFrameTestEngine engine;
    // The local server is kept, so the page has one row and its modify and remove buttons can be
    // on.
    QVERIFY(engine.Start(true));
    {
        // The block ends the page's life before engine.Stop(), so no page is left on an engine
        // that has stopped.
        CFramePage page;
        // Empty before the wrapper exists, which shows that the sheet found below was set by the
        // wrapper's constructor.
        QCOMPARE(page.Frame()->styleSheet(), QString());
        std::unique_ptr<Tamber::CAbstractManagerUI> pWrapper(new Tamber::CAbstractManagerUI(page.Frame()));
        const QString strStyleSheet = OrvaneGUIToolkit::CFile::ReadAll(kStyleSheet);
        // If the resource could not be read, two empty strings would compare equal below and prove
        // nothing.
        QVERIFY(!strStyleSheet.isEmpty());
        QCOMPARE(page.Frame()->styleSheet(), strStyleSheet);
        QCOMPARE(pWrapper->GetWidget(), static_cast<QWidget*>(page.Frame()));
        QCOMPARE(pWrapper->GetTreeModel(), static_cast<QAbstractItemModel*>(page.Frame()->GetTreeModel()));

        int iAny = 0;
        QVERIFY(pWrapper->Reserved3(nullptr));
        QVERIFY(pWrapper->Reserved3(&iAny));
        QVERIFY(pWrapper->Reserved5());
        QVERIFY(!pWrapper->Reserved7(nullptr));
        QVERIFY(!pWrapper->Reserved7(&iAny));
        pWrapper->Reserved6();

        // The host asks for a refresh after the user's rights changed.
        QCOMPARE(page.EnabledButtons(), QString("modify remove"));
        CFrameTestEngine::Controller()->SetOperRight(UserPermission::UpgradeServerManage, false);
        pWrapper->UpdateUIState();
        QCOMPARE(page.EnabledButtons(), QString());
        CFrameTestEngine::Controller()->SetOperRight(UserPermission::UpgradeServerManage, true);
        pWrapper->UpdateUIState();
        QCOMPARE(page.EnabledButtons(), QString("modify remove"));

        // The page is the host's.
        QPointer<QWidget> pPage = page.Frame();
        // The QPointer turns null if the widget is destroyed, so this tells whether the wrapper
        // took the page with it. CFramePage still has to delete the page at the end of the block.
        pWrapper.reset();
        QVERIFY(!pPage.isNull());
    }
    QVERIFY(engine.Stop());
}

void AbstractManagerUITest::Plugin_CreatesThePageAndConnectsEveryServerBeforeReturning() {
    QVERIFY(TamberTest::CheckPluginDatabase());
    TamberTest::ClearPluginDatabase();
    CScriptedTransport::Instance().Reset();
    TamberTest::CTestHostConfig config(CFrameTestEngine::kLocalPort, true);
    Tamber::CTamber plugin;
    plugin.SetHostInterface2(&config);
    QVERIFY(plugin.Init());
    // Together with the local server that Init adds this makes two servers, hence "(2)" in the
    // heading and two transport URLs below.
    QVERIFY(CFrameTestEngine::AddServer("second", "127.0.0.1", 15101));
    QVERIFY(TamberTest::DrainNotifyLoop());

    QCOMPARE(plugin.GetManagerUI(), nullptr);
    // Destroying before anything was created has to be harmless, as has the second destroy in a
    // row further down.
    plugin.DestroyManagerUI();
    plugin.CreateManagerUI();
    orvanedesk::IAbstractManagerUI* pManagerUI = plugin.GetManagerUI();
    QVERIFY(pManagerUI != nullptr);
    auto* pFrame = qobject_cast<Tamber::CUpgradeServerMgrFrame*>(pManagerUI->GetWidget());
    QVERIFY(pFrame != nullptr);
    QCOMPARE(pFrame->parent(), nullptr);
    QCOMPARE(pFrame->styleSheet(), OrvaneGUIToolkit::CFile::ReadAll(kStyleSheet));
    // Kept in a local, because the interface it comes from is gone after DestroyManagerUI() while
    // the model must still be deleted.
    QAbstractItemModel* pTreeModel = pManagerUI->GetTreeModel();
    QCOMPARE(pTreeModel, static_cast<QAbstractItemModel*>(pFrame->GetTreeModel()));
    QCOMPARE(pFrame->findChild<QLabel*>("label")->text(), QString("Management device (2)"));
    // The timer's first pass ran inside the call.
    std::vector<std::string> vecUrls;
    for (const CScriptedTransport::Created& stCreated : CScriptedTransport::Instance().Creates()) {
        vecUrls.push_back(stCreated.strUrl);
    }
    // Sorted so that the comparison does not depend on the order in which the servers were
    // connected.
    std::sort(vecUrls.begin(), vecUrls.end());
    QCOMPARE(vecUrls, (std::vector<std::string>{"ws://127.0.0.1:15100", "ws://127.0.0.1:15101"}));

    QPointer<QWidget> pPage = pFrame;
    plugin.DestroyManagerUI();
    QCOMPARE(plugin.GetManagerUI(), nullptr);
    QVERIFY(!pPage.isNull());
    plugin.DestroyManagerUI();

    // The host's part: the page and its navigation model go before the plug-in stops.
    delete pFrame;
    delete pTreeModel;
    plugin.Uninit();
    QVERIFY(TamberTest::DrainNotifyLoop());
}

TAMBER_QTEST_CLASS(AbstractManagerUITest)
#include "AbstractManagerUITest.moc"
