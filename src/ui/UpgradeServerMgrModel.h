#pragma once

#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <string>

#include "foundation/ScopedRefPtr.h"
#include "guitoolkit/Combination_Model.h"
#include "quenvale/IUpgradeServerManagerModel.h"
#include "quenvale/UpgradeServerNodeParam.h"
#include "ui/UpgradeServerLoginParam.h"

class QWidget;

namespace Tamber {

class CUpgradeServer;

// The model behind the management page's table: five columns whose cells come, through a
// fixed key mapping, from the host's list model of upgrade servers, which follows the
// servers by itself. Its operations change the servers through the engine; each returns false
// on failure, with the engine's reason in the last error for add, delete and modify.
// GUI thread only, except GetDeviceLoginInfo by GUID, which reads the engine only.
class CUpgradeServerMgrModel : public OrvaneGUIToolkit::CCombination_Model {
    Q_OBJECT

public:
    // The GUID text of a row's server, in every column.
    static constexpr int kGuidRole = Quenvale::CIUpgradeServerManagerModel::ROLE_GUID;
    // The host toolkit's roles that the table answers besides Qt's, with what each gives.
    // Every column: bool, the server's link is established.
    static constexpr int kConnectedRole = 361;
    // Column 0: bool, the keys are agreed. Column 4: the refresh icon (QIcon), under the same role.
    static constexpr int kKeyExchangedRole = 436;
    static constexpr int kRefreshIconRole = 436;
    // Column 0: int, the module and the code of the link's last failure.
    static constexpr int kConnectErrorModuleRole = 466;
    static constexpr int kConnectErrorCodeRole = 441;

    CUpgradeServerMgrModel(QObject* pParent, QWidget* pWidget);
    ~CUpgradeServerMgrModel() override;

    bool AddDevice(LPUpgradeServerLoginParam pDeviceLoginInfo);
    bool DeleteDevice(LPUpgradeServerLoginParam pDeviceLoginInfo);
    bool ModifyDevice(LPUpgradeServerLoginParam pDeviceLoginInfo, const QModelIndex& index);
    bool RefreshDevice(const QModelIndex& index);
    // Leave the record untouched when there is no such server.
    bool GetDeviceLoginInfo(const std::string& strGUID, LPUpgradeServerLoginParam pDeviceLoginInfo);
    bool GetDeviceLoginInfo(const QModelIndex& index, LPUpgradeServerLoginParam pDeviceLoginInfo);
    // Appends to what the list holds.
    bool GetAllDeviceLoginInfo(QList<UpgradeServerLoginParam>& listDeviceLoginInfo);

private:
    // The GUID under kGuidRole; false for an invalid index or one without a GUID.
    static bool GuidOf(const QModelIndex& index, std::string& strGUID);
    // Null also when no server has the GUID.
    static Corvel::CScopedRefPtr<CUpgradeServer> ServerOf(const QModelIndex& index);

    QPointer<Quenvale::CIUpgradeServerManagerModel> m_pSourceModel;
    Quenvale::UpgradeServerNodeParam m_stNodeParam;
    QWidget* m_pWidget;
};

}  // namespace Tamber
