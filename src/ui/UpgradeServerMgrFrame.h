#pragma once

#include <QFrame>
#include <QModelIndexList>
#include <QStringList>
#include <atomic>
#include <string>
#include <vector>

#include "orvanedesk/OperationLogStruct.h"
#include "quenvale/ShowNoPrivilegeWay.h"
#include "ui/UiUpgradeServerMgrFrame.h"
#include "ui/UpgradeServerLoginParam.h"

class QItemSelection;
class QStandardItemModel;

namespace OrvaneGUIToolkit {
class CMutilColumnFilterProxyModel;
}  // namespace OrvaneGUIToolkit

namespace Tamber {

class CUpgradeServerMgrModel;

// The management page of upgrade servers: a sortable table of the servers with the commands
// Add, Modify and Remove, a click on a row to connect its server again, and a one-item
// navigation model for the host's tree. The page keeps at most one server.
//
// GUI thread only, except the two workers: add and remove run them on Qt's global thread pool
// under a modal busy dialog, and each worker hands every single add or delete back to the GUI
// thread through a blocking queued signal. So the model changes only on the GUI thread.
//
// The navigation model has no parent and the page never deletes it; whoever takes it from the
// page (the host, through the page wrapper) does.
class CUpgradeServerMgrFrame : public QFrame {
    Q_OBJECT

public:
    explicit CUpgradeServerMgrFrame(QWidget* pParent = nullptr);
    ~CUpgradeServerMgrFrame() override;

    // Enables the three buttons by the user's right, the selection and the row count.
    void UpdateButtonState();
    // Add alone: right held and no server yet.
    void UpdateAddButtonState();

    QStandardItemModel* GetTreeModel() const { return m_pTreeModel; }

protected:
    // Takes over each queued call before Qt reads its arguments (see HandOver).
    bool event(QEvent* pEvent) override;

signals:
    void SignalAddDevice(const LPUpgradeServerLoginParam pDeviceLoginInfo);
    void SignalDeleteDevice(const LPUpgradeServerLoginParam pDeviceLoginInfo);

private slots:
    void OnBtnAddClicked();
    void OnModifyBtnClicked();
    void OnDeleteBtnClicked();
    void OnSearchDev(const QString& text);
    void OnSortTable(int iColumn);
    void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void OnDoubleClicked(const QModelIndex&);
    void OnRowInserted(const QModelIndex&, int iStart, int iEnd);
    void OnRowRemoved(const QModelIndex&, int iStart, int iEnd);
    void OnSignalAddDevice(const LPUpgradeServerLoginParam pDeviceLoginInfo);
    void OnSignalDeleteDevice(const LPUpgradeServerLoginParam pDeviceLoginInfo);
    void OnSignalRefresh(const QModelIndex& miIndex);
    void OnUpgradeServerConfigChanged();

private:
    // Pool thread, under the busy dialog.
    void AddDeviceInThread();
    void DeleteDevicesInThread();

    // The worker's and the slot's sides of one blocking queued hand-over (see the .cpp).
    void HandOver();
    void TakeOver();
    // One add or delete of a run, on the GUI thread: logged when done, an error line if not.
    void ChangeOne(bool (CUpgradeServerMgrModel::*pfnChange)(LPUpgradeServerLoginParam),
                   orvanedesk::OperationLogStruct::LogType eLogType, LPUpgradeServerLoginParam pDeviceLoginInfo);

    bool HasManageRight(Quenvale::ShowNoPrivilegeWay eWay);
    void ApplyAddRule(bool bHasRight);
    // The last row in the view's order becomes current.
    void OnRowsChanged();
    void RefreshHeading();
    // View indexes, column 0.
    QModelIndexList SelectedRows() const;
    // The table-model index (column 0) of the server with that GUID; invalid when none.
    QModelIndex SourceIndexOf(const std::string& strGUID) const;
    void RunBusy(void (CUpgradeServerMgrFrame::*pfnWorker)());
    // "name:error text" for the calling thread's last error.
    static QString ErrorLine(const UpgradeServerLoginParam& stDeviceLoginInfo);

    UiUpgradeServerMgrFrame m_ui;
    // The view's child.
    CUpgradeServerMgrModel* m_pUpgradeServerMgrModel;
    QStandardItemModel* m_pTreeModel;
    // The frame's child.
    OrvaneGUIToolkit::CMutilColumnFilterProxyModel* m_pProxyModel;
    // Error lines of the current add or remove run.
    QStringList m_listErrorInfo;
    // Set only during an add run; the add command's record.
    LPUpgradeServerLoginParam m_pAddDeviceParam;
    QModelIndexList m_listSelectedRows;
    // Read by the delete worker; not changed while a run lasts.
    std::vector<std::string> m_vecDeleteGUIDs;
    std::atomic<unsigned> m_uiHandOvers;
};

}  // namespace Tamber
