/*
 * Wraps one live page and reads its state through the widgets found by object name. View() leads
 * to Proxy(), and Proxy() to Table(); apart from Table(), row numbers taken or returned here are
 * proxy rows, so they follow the view's sorting and filtering. Nothing but the frame pointer is
 * stored: each call looks its widget up again and sees the current rows.
 */
#include "FramePage.h"

#include <QAbstractButton>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

#include "ui/UpgradeServerMgrFrame.h"
#include "ui/UpgradeServerMgrModel.h"

namespace TamberTest {

CFramePage::CFramePage() : m_pFrame(new Tamber::CUpgradeServerMgrFrame(nullptr)) {}

CFramePage::~CFramePage() {
    // Fetched while the frame still exists, but deleted after it, so the frame's widgets are gone
    // before their model.
    QStandardItemModel* pTreeModel = m_pFrame->GetTreeModel();
    delete m_pFrame;
    delete pTreeModel;
}

QTreeView* CFramePage::View() const { return m_pFrame->findChild<QTreeView*>("m_pTableViewUpgradeServer"); }

QSortFilterProxyModel* CFramePage::Proxy() const { return qobject_cast<QSortFilterProxyModel*>(View()->model()); }

QAbstractItemModel* CFramePage::Table() const { return Proxy()->sourceModel(); }

QAbstractButton* CFramePage::Button(const char* pszObjectName) const {
    return m_pFrame->findChild<QAbstractButton*>(pszObjectName);
}

QString CFramePage::Heading() const { return m_pFrame->findChild<QLabel*>("label")->text(); }

bool CFramePage::Show() {
    m_pFrame->show();
    return QTest::qWaitForWindowExposed(m_pFrame);
}

bool CFramePage::WaitForRows(int iRows) const {
    // qWaitFor keeps processing events, which lets the notifications that add or remove rows
    // arrive.
    return QTest::qWaitFor([&] { return Table()->rowCount() == iRows; }, kWaitMs);
}

QStringList CFramePage::Names() const {
    QStringList listNames;
    for (int iRow = 0; iRow < Proxy()->rowCount(); ++iRow) {
        listNames << Proxy()->index(iRow, 0).data().toString();
    }
    return listNames;
}

int CFramePage::RowOf(const QString& strName) const { return Names().indexOf(strName); }

std::string CFramePage::GuidAt(int iViewRow) const {
    return Proxy()->index(iViewRow, 0).data(Tamber::CUpgradeServerMgrModel::kGuidRole).toString().toStdString();
}

void CFramePage::SelectRows(const QList<int>& listRows) const {
    QItemSelectionModel* pSelection = View()->selectionModel();
    // The rows are then added one by one, so the selection keeps the order of the list. Selecting
    // this way leaves the current index alone.
    pSelection->clearSelection();
    for (int iRow : listRows) {
        pSelection->select(Proxy()->index(iRow, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

QString CFramePage::EnabledButtons() const {
    QStringList listEnabled;
    if (Button("m_pBtnAdd")->isEnabled()) {
        listEnabled << "add";
    }
    if (Button("m_pBtnModify")->isEnabled()) {
        listEnabled << "modify";
    }
    if (Button("m_pBtnDel")->isEnabled()) {
        listEnabled << "remove";
    }
    return listEnabled.join(' ');
}

}  // namespace TamberTest
