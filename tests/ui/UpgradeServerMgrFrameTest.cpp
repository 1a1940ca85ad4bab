// The management page's form, button rules, row slots, sorting and search, on the engine.
#include <QAbstractButton>
#include <QBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

#include <memory>
#include <utility>
#include <vector>

#include "FramePage.h"
#include "FrameTestEngine.h"
#include "QtTestMain.h"
#include "guitoolkit/FilterLineEdit.h"
#include "guitoolkit/TableView.h"
#include "guitoolkit/ToolPushButton.h"
#include "quenvale/IUpgradeServerManagerModel.h"
#include "quenvale/PublicClientController.h"
#include "ui/UpgradeServerMgrFrame.h"

using Source = Quenvale::CIUpgradeServerManagerModel;
using TamberTest::CFramePage;
using TamberTest::CFrameTestEngine;

namespace {

// The object names of a layout's items, spacers as "(spacer)", nested layouts by their names.
QStringList ItemNames(const QLayout* pLayout) {
    QStringList listNames;
    for (int iItem = 0; iItem < pLayout->count(); ++iItem) {
        // A QLayoutItem answers widget() or layout() with null when it holds something else, so an
        // item that answers null to both is taken as a spacer.
        QLayoutItem* pItem = pLayout->itemAt(iItem);
        if (pItem->widget() != nullptr) {
            listNames << pItem->widget()->objectName();
        } else if (pItem->layout() != nullptr) {
            listNames << pItem->layout()->objectName();
        } else {
            listNames << "(spacer)";
        }
    }
    return listNames;
}

}  // namespace

// QtTest runs each private slot as a test, except cleanup() and the _data slots. Each test starts
// the engine and makes its own page, so no state is carried from one test or data row to the next.
class UpgradeServerMgrFrameTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after each test and after each data row, also when a check has failed
    // halfway.
    void cleanup();

    void Form_BuildsTheNamedWidgetsInTheirLayouts();
    void Construction_EmptyListHasNoCurrentRow();
    void Construction_OneServerIsCurrentAndSelected();
    void Buttons_FollowRightSelectionAndRows_data();
    void Buttons_FollowRightSelectionAndRows();
    void Rows_TheLastRowBecomesCurrentAndTheHeadingCountsAll();
    void Sort_HeaderClicksSortUnderTheirColumnsRoles();
    void Search_FiltersByTheTrimmedTextAsItStands_data();
    void Search_FiltersByTheTrimmedTextAsItStands();

private:
    // Starts the engine, with the local server or without any, and builds the page.
    bool Build(bool bKeepLocalServer);

    CFrameTestEngine m_engine;
    // Declared after the engine, so that it is destroyed before it if cleanup() has not already
    // let it go.
    std::unique_ptr<CFramePage> m_pPage;
};

// Returns a bool instead of using QVERIFY, because a failed QVERIFY would leave this function and
// not the calling test. Callers wrap the call in QVERIFY. Tests that need servers or rights in
// place before the page exists start the engine themselves.
bool UpgradeServerMgrFrameTest::Build(bool bKeepLocalServer) {
    if (!m_engine.Start(bKeepLocalServer)) {
        return false;
    }
    m_pPage.reset(new CFramePage());
    return true;
}

void UpgradeServerMgrFrameTest::cleanup() {
    // The reverse of the order in Build(): the page goes while the engine is still running.
    m_pPage.reset();
    QVERIFY(m_engine.Stop());
}

void UpgradeServerMgrFrameTest::Form_BuildsTheNamedWidgetsInTheirLayouts() {
    QVERIFY(Build(false));
    Tamber::CUpgradeServerMgrFrame* pFrame = m_pPage->Frame();
    QCOMPARE(pFrame->objectName(), QString("UiUpgradeServerMgrFrame"));
    QCOMPARE(pFrame->windowTitle(), QString("CTransportThirdPartyDeviceMgr"));
    QCOMPARE(pFrame->frameShape(), QFrame::NoFrame);

    const QLayout* pLayout3 = pFrame->findChild<QLayout*>("verticalLayout_3");
    const QLayout* pLayout2 = pFrame->findChild<QLayout*>("verticalLayout_2");
    const QLayout* pLayout = pFrame->findChild<QLayout*>("verticalLayout");
    const QLayout* pButtonLayout = pFrame->findChild<QLayout*>("horizontalLayout");
    // findChild() gives null for a name it does not find, so all four are checked before the first
    // one is used.
    QVERIFY(pLayout3 && pLayout2 && pLayout && pButtonLayout);
    // From here the nesting is checked from the outside inwards, and the order of the names counts
    // as well: a button moved behind the spacer would fail.
    QCOMPARE(pFrame->layout(), pLayout3);
    QCOMPARE(ItemNames(pLayout3), QStringList({"widget_2"}));
    QCOMPARE(ItemNames(pLayout2), QStringList({"verticalLayout", "m_pTableViewUpgradeServer"}));
    QCOMPARE(ItemNames(pLayout), QStringList({"label", "frame"}));
    QCOMPARE(ItemNames(pButtonLayout),
             QStringList({"m_pBtnAdd", "m_pBtnModify", "m_pBtnDel", "(spacer)", "m_pLineEditSearch"}));
    QCOMPARE(pFrame->findChild<QWidget*>("frame")->layout(), pButtonLayout);
    QVERIFY(pFrame->findChild<QWidget*>("widget_2")->styleSheet().contains(
        "QWidget#widget_2{\nborder-image:url(:/OrvaneDesk/Tree/Images/Public/Control/Tree/TreeBgExA.png) 34 5 16 5;"));

    const std::vector<std::pair<const char*, const char*>> vecButtons = {
        {"m_pBtnAdd", "Add"}, {"m_pBtnModify", "Modify"}, {"m_pBtnDel", "Remove"}};
    for (const auto& button : vecButtons) {
        // The lookup matches the class as well as the name, so a plain Qt button with the right
        // name would come back as null.
        auto* pButton = pFrame->findChild<OrvaneGUIToolkit::CToolPushButton*>(button.first);
        QVERIFY2(pButton != nullptr, button.first);
        QCOMPARE(pButton->text(), QString(button.second));
        QCOMPARE(pButton->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        // The icons come from the host's resources.
        QVERIFY2(!pButton->icon().pixmap(16, 16).isNull(), button.first);
    }
    QVERIFY(pFrame->findChild<OrvaneGUIToolkit::CTableView*>("m_pTableViewUpgradeServer") != nullptr);
    auto* pSearch = pFrame->findChild<OrvaneGUIToolkit::CFilterLineEdit*>("m_pLineEditSearch");
    QVERIFY(pSearch != nullptr);
    // The box starts hidden, yet the search tests can still drive it, since they set its text or
    // emit its signal from code.
    QVERIFY(pSearch->isHidden());
    QVERIFY(pSearch->validator() != nullptr);

    QStandardItemModel* pTree = pFrame->GetTreeModel();
    QVERIFY(pTree != nullptr);
    // This is the owning object, not the parent of a model index. Null means that no parent object
    // will delete the model.
    QCOMPARE(pTree->QObject::parent(), nullptr);
    QCOMPARE(pTree->rowCount(), 1);
    QCOMPARE(pTree->item(0)->text(), QString("Upgrade Server"));
    // QStandardItem is editable by default, so this has to have been switched off.
    QVERIFY(!pTree->item(0)->isEditable());
    // An icon can be non-null although its file cannot be loaded, so the test asks for a pixmap.
    QVERIFY(!pTree->item(0)->icon().pixmap(16, 16).isNull());
}

void UpgradeServerMgrFrameTest::Construction_EmptyListHasNoCurrentRow() {
    QVERIFY(Build(false));
    QCOMPARE(m_pPage->Heading(), QString("Management device (0)"));
    QVERIFY(!m_pPage->View()->currentIndex().isValid());
    QCOMPARE(m_pPage->EnabledButtons(), QString("add"));
    QCOMPARE(m_pPage->Table()->columnCount(), 5);
}

void UpgradeServerMgrFrameTest::Construction_OneServerIsCurrentAndSelected() {
    QVERIFY(Build(true));
    QCOMPARE(m_pPage->Heading(), QString("Management device (1)"));
    QCOMPARE(m_pPage->View()->currentIndex().row(), 0);
    // The current index and the selection are separate states in Qt, so being current does not
    // prove that the row is selected.
    QVERIFY(m_pPage->View()->selectionModel()->isRowSelected(0, QModelIndex()));
    QCOMPARE(m_pPage->EnabledButtons(), QString("modify remove"));
}

// Taken together, the rows say: without the right nothing is enabled; Add needs an empty list;
// Modify needs exactly one selected row; Remove needs at least one. QFETCH finds the columns by
// name, and its type must match the one given here.
void UpgradeServerMgrFrameTest::Buttons_FollowRightSelectionAndRows_data() {
    QTest::addColumn<bool>("right");
    QTest::addColumn<int>("servers");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("enabled");

    QTest::newRow("empty list") << true << 0 << QList<int>() << "add";
    QTest::newRow("empty list, no right") << false << 0 << QList<int>() << "";
    QTest::newRow("one server, selected") << true << 1 << QList<int>{0} << "modify remove";
    QTest::newRow("one server, none selected") << true << 1 << QList<int>() << "";
    QTest::newRow("two servers, one selected") << true << 2 << QList<int>{1} << "modify remove";
    QTest::newRow("two servers, both selected") << true << 2 << QList<int>{0, 1} << "remove";
    QTest::newRow("two servers, no right") << false << 2 << QList<int>{1} << "";
    QTest::newRow("two servers, both selected, no right") << false << 2 << QList<int>{0, 1} << "";
}

void UpgradeServerMgrFrameTest::Buttons_FollowRightSelectionAndRows() {
    QFETCH(bool, right);
    QFETCH(int, servers);
    QFETCH(QList<int>, selected);
    QFETCH(QString, enabled);

    // Zero servers starts without the local one, one keeps it, and two adds another beside it. A
    // data row asking for three would still get one, so the count must stay between 0 and 2.
    QVERIFY(m_engine.Start(servers > 0));
    if (servers == 2) {
        QVERIFY(CFrameTestEngine::AddServer("second", "127.0.0.1", 15101));
    }
    // Set before the page is made, so that anything the page asks during its construction already
    // gets this answer.
    CFrameTestEngine::Controller()->SetOperRight(UserPermission::UpgradeServerManage, right);
    m_pPage.reset(new CFramePage());
    // A single server is selected on construction, so an empty list here has to clear that
    // selection for the "none selected" row to hold.
    m_pPage->SelectRows(selected);
    QCOMPARE(m_pPage->EnabledButtons(), enabled);

    const std::vector<CPublicClientController::RightCheck> vecChecks = CFrameTestEngine::Controller()->GetRightChecks();
    // With no recorded checks the loop below would pass without testing anything.
    QVERIFY(!vecChecks.empty());
    for (const CPublicClientController::RightCheck& stCheck : vecChecks) {
        // Compared as a plain number, so a renumbered enumeration fails here even though its names
        // still compile.
        QCOMPARE(int(stCheck.eRight), 313);
        QCOMPARE(stCheck.pWidget, static_cast<QWidget*>(m_pPage->Frame()));
        QCOMPARE(stCheck.eWay, Quenvale::NoPrivilegeSilent);
    }
}

void UpgradeServerMgrFrameTest::Rows_TheLastRowBecomesCurrentAndTheHeadingCountsAll() {
    QVERIFY(Build(false));
    QTreeView* pView = m_pPage->View();

    const CFrameTestEngine::ServerRef pFirst = CFrameTestEngine::AddServer("first", "127.0.0.1", 15101);
    // The page already exists when the server is added, so the test waits for the change to reach
    // it.
    QVERIFY(m_pPage->WaitForRows(1));
    QCOMPARE(m_pPage->Heading(), QString("Management device (1)"));
    QCOMPARE(pView->currentIndex().row(), 0);
    QCOMPARE(m_pPage->EnabledButtons(), QString("modify remove"));

    const CFrameTestEngine::ServerRef pSecond = CFrameTestEngine::AddServer("second", "127.0.0.1", 15102);
    QVERIFY(m_pPage->WaitForRows(2));
    QCOMPARE(m_pPage->Heading(), QString("Management device (2)"));
    QCOMPARE(pView->currentIndex().row(), 1);
    // The selection moves with the current row and does not grow. If the first row had stayed
    // selected too, Modify would be off.
    QCOMPARE(pView->selectionModel()->selectedRows().size(), 1);
    QVERIFY(pView->selectionModel()->isRowSelected(1, QModelIndex()));
    QCOMPARE(m_pPage->EnabledButtons(), QString("modify remove"));

    // A search that hides a server does not change the count.
    m_pPage->Frame()->findChild<QLineEdit*>("m_pLineEditSearch")->setText("second");
    QCOMPARE(m_pPage->Names(), QStringList({"second"}));
    // This deletes the server that matches the search. The one left, "first", is filtered out, so
    // the heading says 1 while the view has no row to make current. WaitForRows(1) therefore
    // cannot be counting the visible rows.
    QVERIFY(CFrameTestEngine::Manager().DeleteUpgradeServer(pSecond->GetGUID()));
    QVERIFY(m_pPage->WaitForRows(1));
    QCOMPARE(m_pPage->Heading(), QString("Management device (1)"));
    QVERIFY(!pView->currentIndex().isValid());

    QVERIFY(CFrameTestEngine::Manager().DeleteUpgradeServer(pFirst->GetGUID()));
    QVERIFY(m_pPage->WaitForRows(0));
    QCOMPARE(m_pPage->Heading(), QString("Management device (0)"));
    QVERIFY(!pView->currentIndex().isValid());
    // The search text is still set here, and Add comes back all the same.
    QCOMPARE(m_pPage->EnabledButtons(), QString("add"));
}

void UpgradeServerMgrFrameTest::Sort_HeaderClicksSortUnderTheirColumnsRoles() {
    // By their texts the addresses sort the other way round ("127.0.0.10" < "127.0.0.9").
    QVERIFY(m_engine.Start(false));
    const CFrameTestEngine::ServerRef pBeta = CFrameTestEngine::AddServer("beta", "127.0.0.9", 1000);
    const CFrameTestEngine::ServerRef pAlpha = CFrameTestEngine::AddServer("alpha", "127.0.0.10", 900);
    QVERIFY(pBeta && pAlpha);
    m_pPage.reset(new CFramePage());
    // The clicks below go to pixel positions in the header, so the page has to be shown and laid
    // out first.
    QVERIFY(m_pPage->Show());
    QHeaderView* pHeader = m_pPage->View()->header();
    const auto clickHeader = [&](int iSection) {
        // The middle of the section, clear of the edges where a press would start a resize. A
        // section at 100 that is 80 wide, in a header 24 high, is clicked at (140, 12).
        const QPoint ptSection(pHeader->sectionViewportPosition(iSection) + pHeader->sectionSize(iSection) / 2,
                               pHeader->height() / 2);
        QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, Qt::NoModifier, ptSection);
    };
    const QStringList listAlphaFirst{"alpha", "beta"};
    const QStringList listBetaFirst{"beta", "alpha"};
    // "beta" was added first, so this order is not the order of adding.
    QCOMPARE(m_pPage->Names(), listAlphaFirst);

    struct Click {
        int iSection;
        int iSortRole;
        QStringList listNames;
    };
    // One running sequence in which each click depends on the sort left by the one before. A click
    // on another column starts ascending, and a second click on the same column reverses it. Click
    // 6 returns to column 1, which click 1 had left descending, and gets ascending again.
    const std::vector<Click> vecClicks = {
        {1, Source::ROLE_SORT, listBetaFirst},   // IP by value: .9 before .10
        {1, Source::ROLE_SORT, listAlphaFirst},  // the same header again: reversed
        {2, Source::ROLE_SORT, listAlphaFirst},  // Port: 900 before 1000
        {2, Source::ROLE_SORT, listBetaFirst},
        {0, Qt::DisplayRole, listAlphaFirst},
        {0, Qt::DisplayRole, listBetaFirst},
        {1, Source::ROLE_SORT, listBetaFirst},
        {0, Qt::DisplayRole, listAlphaFirst},
    };
    for (size_t iClick = 0; iClick < vecClicks.size(); ++iClick) {
        const Click& click = vecClicks[iClick];
        clickHeader(click.iSection);
        // The message carries the index of the click, which a failure inside the loop would not
        // show otherwise.
        QVERIFY2(m_pPage->Names() == click.listNames,
                 qPrintable(QString("click %1: %2").arg(iClick).arg(m_pPage->Names().join(','))));
        QCOMPARE(m_pPage->Proxy()->sortRole(), click.iSortRole);
    }
    clickHeader(3);
    QCOMPARE(m_pPage->Proxy()->sortRole(), int(Qt::DisplayRole));
    // The click on column 3 came in between, so column 0 starts ascending again instead of being
    // reversed.
    clickHeader(0);
    QCOMPARE(m_pPage->Names(), listAlphaFirst);

    // A changed row keeps its place until the next sort.
    orvanedesk::ServerInfo stServerInfo;
    // Address and port are copied over so that the name is all that changes.
    stServerInfo.strAddress = pAlpha->GetAddress();
    stServerInfo.usPort = pAlpha->GetPort();
    QVERIFY(pAlpha->Modify("zulu", stServerInfo));
    QTRY_COMPARE_WITH_TIMEOUT(m_pPage->Names(), QStringList({"zulu", "beta"}), CFramePage::kWaitMs);
    // Two clicks are needed. Column 0 is ascending, so the first click makes it descending, which
    // gives "zulu", "beta", the same as the unsorted order, and proves nothing. The second click
    // makes it ascending and moves "beta" to the front.
    clickHeader(0);
    clickHeader(0);
    QCOMPARE(m_pPage->Names(), QStringList({"beta", "zulu"}));
}

void UpgradeServerMgrFrameTest::Search_FiltersByTheTrimmedTextAsItStands_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("empty") << "" << QStringList{"Alpha", "beta"};
    QTest::newRow("trimmed, any case") << "  aLPHA \t" << QStringList{"Alpha"};
    QTest::newRow("in every address") << "127.0.0.1" << QStringList{"Alpha", "beta"};
    QTest::newRow("in one address") << "0.0.10" << QStringList{"beta"};
    QTest::newRow("a port") << "15102" << QStringList{"beta"};
    // As a regular expression this would match the "Alp" of "Alpha".
    QTest::newRow("full stop is no wildcard") << "a.p" << QStringList();
    QTest::newRow("asterisk is no wildcard") << "*" << QStringList();
    QTest::newRow("no match") << "gamma" << QStringList();
}

void UpgradeServerMgrFrameTest::Search_FiltersByTheTrimmedTextAsItStands() {
    QFETCH(QString, text);
    QFETCH(QStringList, shown);

    QVERIFY(m_engine.Start(false));
    QVERIFY(CFrameTestEngine::AddServer("Alpha", "127.0.0.1", 15101));
    QVERIFY(CFrameTestEngine::AddServer("beta", "127.0.0.10", 15102));
    m_pPage.reset(new CFramePage());
    QTreeView* pView = m_pPage->View();
    // The current row starts elsewhere, so that the search has to move it.
    pView->setCurrentIndex(m_pPage->Proxy()->index(1, 0));

    // The signal is emitted directly with the raw text, so the trimming has to happen on the
    // receiving side and not in the box.
    emit m_pPage->Frame()->findChild<OrvaneGUIToolkit::CFilterLineEdit*>("m_pLineEditSearch")->SignalFilterChanged(text);
    QCOMPARE(m_pPage->Names(), shown);
    if (shown.isEmpty()) {
        QVERIFY(!pView->currentIndex().isValid());
    } else {
        // For "0.0.10" the one row left is "beta", which was row 1 before the search and is now
        // row 0 of the view.
        QCOMPARE(pView->currentIndex().row(), 0);
        QVERIFY(pView->selectionModel()->isRowSelected(0, QModelIndex()));
    }
    // Both servers are counted, even when the search shows none.
    QCOMPARE(m_pPage->Heading(), QString("Management device (2)"));
}

// A Q_OBJECT class defined in a .cpp file needs its generated .moc file included at the end, or
// its meta-object code is not built.
TAMBER_QTEST_CLASS(UpgradeServerMgrFrameTest)
#include "UpgradeServerMgrFrameTest.moc"
