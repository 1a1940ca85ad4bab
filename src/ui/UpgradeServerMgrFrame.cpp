#include "ui/UpgradeServerMgrFrame.h"

#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMetaType>
#include <QRegExp>
#include <QStandardItem>
#include <QStandardItemModel>

#include "foundation/ThreadCheck.h"
#include "guitoolkit/FilterLineEdit.h"
#include "guitoolkit/MutilColumnFilterProxyModel.h"
#include "guitoolkit/ObjectSingleton.h"
#include "guitoolkit/RegExpValidator.h"
#include "guitoolkit/TableView.h"
#include "guitoolkit/ToolPushButton.h"
#include "quenvale/IUpgradeServerManagerModel.h"
#include "quenvale/PublicClientController.h"
#include "quenvale/UserPermission.h"
#include "ui/UpgradeServerMgrModel.h"

namespace Tamber {

namespace {

const char kTreeIcon[] = ":/OrvaneDesk/Tree/Images/Public/Control/Tree/UpgradeServer.png";
const int kNameColumnWidth = 120;
const int kAddressColumnWidth = 120;

CPublicClientController* Controller() {
    return OrvaneGUIToolkit::CObjectSingleton<CPublicClientController>::Instance();
}

}  // namespace

CUpgradeServerMgrFrame::CUpgradeServerMgrFrame(QWidget* pParent)
    : QFrame(pParent),
      m_pUpgradeServerMgrModel(nullptr),
      m_pTreeModel(nullptr),
      m_pProxyModel(nullptr),
      m_pAddDeviceParam(nullptr),
      m_uiHandOvers(0) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    m_ui.setupUi(this);
    OrvaneGUIToolkit::CTableView* const pView = m_ui.m_pTableViewUpgradeServer;

    // Hidden, but still wired: whoever sets its text filters the table.
    m_ui.m_pLineEditSearch->setValidator(
        new OrvaneGUIToolkit::CRegExpValidator(OrvaneGUIToolkit::CRegExpValidator::RULE_NAME, this));
    m_ui.m_pLineEditSearch->hide();

    m_pTreeModel = new QStandardItemModel();
    auto* pItem = new QStandardItem(QIcon(QString::fromLatin1(kTreeIcon)), tr("Upgrade Server"));
    pItem->setEditable(false);
    m_pTreeModel->insertRow(0, pItem);

    m_pUpgradeServerMgrModel = new CUpgradeServerMgrModel(pView, pView);
    pView->setSelectionMode(QAbstractItemView::ExtendedSelection);

    m_pProxyModel = new OrvaneGUIToolkit::CMutilColumnFilterProxyModel(this);
    // Rows that change keep their place until the next sort or search.
    m_pProxyModel->setDynamicSortFilter(false);
    m_pProxyModel->setSourceModel(m_pUpgradeServerMgrModel);
    pView->setModel(m_pProxyModel);

    pView->setSortingEnabled(true);
    pView->header()->setSortIndicator(0, Qt::AscendingOrder);
    pView->setColumnWidth(0, kNameColumnWidth);
    pView->setColumnWidth(1, kAddressColumnWidth);
    pView->setCurrentIndex(m_pProxyModel->index(0, 0));

    // Made after the initial sort and current row, so that those call none of the slots.
    connect(pView->header(), SIGNAL(sectionClicked(int)), this, SLOT(OnSortTable(int)));
    connect(pView->selectionModel(), SIGNAL(selectionChanged(const QItemSelection&, const QItemSelection&)), this,
            SLOT(OnSelectionChanged(const QItemSelection&, const QItemSelection&)));
    connect(pView, SIGNAL(doubleClicked(const QModelIndex&)), this, SLOT(OnDoubleClicked(const QModelIndex&)));
    connect(pView, SIGNAL(SignalClicked(const QModelIndex&, OrvaneGUIToolkit::CItemDataRole)), this,
            SLOT(OnSignalRefresh(const QModelIndex&)));
    connect(m_ui.m_pBtnAdd, SIGNAL(clicked()), this, SLOT(OnBtnAddClicked()));
    connect(m_ui.m_pBtnModify, SIGNAL(clicked()), this, SLOT(OnModifyBtnClicked()));
    connect(m_ui.m_pBtnDel, SIGNAL(clicked()), this, SLOT(OnDeleteBtnClicked()));
    connect(m_pUpgradeServerMgrModel, SIGNAL(rowsInserted(const QModelIndex&, int, int)), this,
            SLOT(OnRowInserted(const QModelIndex&, int, int)));
    connect(m_pUpgradeServerMgrModel, SIGNAL(rowsRemoved(const QModelIndex&, int, int)), this,
            SLOT(OnRowRemoved(const QModelIndex&, int, int)));
    connect(m_ui.m_pLineEditSearch, SIGNAL(SignalFilterChanged(const QString&)), this,
            SLOT(OnSearchDev(const QString&)));
    qRegisterMetaType<LPUpgradeServerLoginParam>("LPUpgradeServerLoginParam");
    // Runs on the worker inside each emission, once Qt has laid out the signal's arguments and
    // before it posts them: the hand-over then covers those arguments too (see HandOver).
    connect(this, &CUpgradeServerMgrFrame::SignalAddDevice, this, [this] { HandOver(); }, Qt::DirectConnection);
    connect(this, &CUpgradeServerMgrFrame::SignalDeleteDevice, this, [this] { HandOver(); }, Qt::DirectConnection);
    // The workers wait at each emission until the slot has run on the GUI thread.
    connect(this, SIGNAL(SignalAddDevice(const LPUpgradeServerLoginParam)), this,
            SLOT(OnSignalAddDevice(const LPUpgradeServerLoginParam)), Qt::BlockingQueuedConnection);
    connect(this, SIGNAL(SignalDeleteDevice(const LPUpgradeServerLoginParam)), this,
            SLOT(OnSignalDeleteDevice(const LPUpgradeServerLoginParam)), Qt::BlockingQueuedConnection);
    connect(Controller(), &CPublicClientController::SignalUpgradeServerParamsChanged, this,
            &CUpgradeServerMgrFrame::OnUpgradeServerConfigChanged);

    RefreshHeading();
    UpdateButtonState();
}

CUpgradeServerMgrFrame::~CUpgradeServerMgrFrame() = default;

void CUpgradeServerMgrFrame::UpdateButtonState() {
    TAMBER_DCHECK_ON_GUI_THREAD();
    const int iSelected = SelectedRows().size();
    const bool bHasRight = HasManageRight(Quenvale::NoPrivilegeSilent);
    m_ui.m_pBtnDel->setEnabled(bHasRight && iSelected >= 1);
    m_ui.m_pBtnModify->setEnabled(bHasRight && iSelected == 1);
    ApplyAddRule(bHasRight);
}

void CUpgradeServerMgrFrame::UpdateAddButtonState() {
    TAMBER_DCHECK_ON_GUI_THREAD();
    ApplyAddRule(HasManageRight(Quenvale::NoPrivilegeSilent));
}

void CUpgradeServerMgrFrame::ApplyAddRule(bool bHasRight) {
    // Counts the rows of the table model and not those of the proxy, so a search that hides a
    // server does not enable Add. Without a model the count is 0.
    const int iRows = m_pUpgradeServerMgrModel != nullptr ? m_pUpgradeServerMgrModel->rowCount() : 0;
    m_ui.m_pBtnAdd->setEnabled(bHasRight && iRows == 0);
}

bool CUpgradeServerMgrFrame::HasManageRight(Quenvale::ShowNoPrivilegeWay eWay) {
    return Controller()->CheckOtherOperRight(UserPermission::UpgradeServerManage, this, eWay);
}

// All servers, whatever the search hides.
void CUpgradeServerMgrFrame::RefreshHeading() {
    m_ui.label->setText(tr("Management device (%1)").arg(m_pUpgradeServerMgrModel->rowCount()));
}

QModelIndexList CUpgradeServerMgrFrame::SelectedRows() const {
    const QItemSelectionModel* pSelection = m_ui.m_pTableViewUpgradeServer->selectionModel();
    // One index for each selected row, in column 0. The indexes belong to the proxy and must be
    // mapped to the source before they are used on the table model.
    return pSelection != nullptr ? pSelection->selectedRows(0) : QModelIndexList();
}

void CUpgradeServerMgrFrame::OnSearchDev(const QString& text) {
    // FixedString takes the text literally: in " 10.0.0 " the outer spaces go and a dot matches
    // only a dot. Upper and lower case count as equal.
    m_pProxyModel->SetCoustomFilter(QRegExp(text.trimmed(), Qt::CaseInsensitive, QRegExp::FixedString));
    // Makes the proxy filter its rows again.
    m_pProxyModel->setFilterRegExp(QRegExp());
    m_ui.m_pTableViewUpgradeServer->setCurrentIndex(m_pProxyModel->index(0, 0));
}

void CUpgradeServerMgrFrame::OnSortTable(int iColumn) {
    // As plain text, port 15100 would come before 9000, so address and port use the model's sort
    // role. The name is sorted by the text shown.
    const bool bByValue = iColumn == Quenvale::CIUpgradeServerManagerModel::COLUMN_ADDRESS ||
                          iColumn == Quenvale::CIUpgradeServerManagerModel::COLUMN_PORT;
    // The header has sorted by the clicked column already; a new role sorts it again.
    m_pProxyModel->setSortRole(bByValue ? int(Quenvale::CIUpgradeServerManagerModel::ROLE_SORT) : int(Qt::DisplayRole));
}

void CUpgradeServerMgrFrame::OnSelectionChanged(const QItemSelection&, const QItemSelection&) { UpdateButtonState(); }

void CUpgradeServerMgrFrame::OnRowInserted(const QModelIndex&, int, int) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    OnRowsChanged();
}

void CUpgradeServerMgrFrame::OnRowRemoved(const QModelIndex&, int, int) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    OnRowsChanged();
}

// The proxy, connected to the table model first, has taken the change already.
void CUpgradeServerMgrFrame::OnRowsChanged() {
    // Goes to the last row the search lets through. With one row left that is row 0; with none the
    // row is -1 and the index invalid, so no row is current.
    m_ui.m_pTableViewUpgradeServer->setCurrentIndex(m_pProxyModel->index(m_pProxyModel->rowCount() - 1, 0));
    RefreshHeading();
    // Only Add depends on the number of rows; Modify and Remove follow the selection through
    // OnSelectionChanged.
    UpdateAddButtonState();
}

}  // namespace Tamber
