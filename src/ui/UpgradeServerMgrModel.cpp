#include "ui/UpgradeServerMgrModel.h"

#include <new>
#include <vector>

#include "foundation/ScopedRefPtr.h"
#include "foundation/Singleton.h"
#include "foundation/ThreadCheck.h"
#include "guitoolkit/UnicodeConvert.h"
#include "host/UpgradeServerManagerDelegate.h"
#include "logical/UpgradeServer.h"
#include "logical/UpgradeServerManager.h"
#include "orvanedesk/ServerInfo.h"

namespace Tamber {

namespace {

using Model = CUpgradeServerMgrModel;
using Source = Quenvale::CIUpgradeServerManagerModel;

// The title array is sized by this and the header loop runs to it, while kKeyMappings names
// columns 0 to 4 by number. A new column needs a change in all three places.
const int kColumnCount = 5;

// One entry ties a role of a table column to a source column and key. For example, {2,
// Qt::DisplayRole, 0, Source::KEY_PORT} gives the Port column its text.
struct KeyMapping {
    int iColumn;
    int iRole;
    int iSourceColumn;
    int iSourceKey;
};

// The source keeps every datum in its column 0.
const KeyMapping kKeyMappings[] = {
    {0, Qt::DisplayRole, 0, Source::KEY_NAME},
    {0, Model::kConnectedRole, 0, Source::KEY_CONNECTED},
    {0, Qt::DecorationRole, 0, Source::KEY_SERVER_ICON},
    {0, Model::kKeyExchangedRole, 0, Source::KEY_KEY_EXCHANGED},
    {0, Model::kConnectErrorModuleRole, 0, Source::KEY_CONNECT_ERROR_MODULE},
    {0, Model::kConnectErrorCodeRole, 0, Source::KEY_CONNECT_ERROR_CODE},
    {1, Qt::DisplayRole, 0, Source::KEY_ADDRESS},
    {1, Model::kConnectedRole, 0, Source::KEY_CONNECTED},
    {2, Qt::DisplayRole, 0, Source::KEY_PORT},
    {2, Model::kConnectedRole, 0, Source::KEY_CONNECTED},
    {3, Qt::DecorationRole, 0, Source::KEY_STATUS_ICON},
    {3, Model::kConnectedRole, 0, Source::KEY_CONNECTED},
    {3, Qt::ToolTipRole, 0, Source::KEY_STATUS_TEXT},
    {4, Model::kRefreshIconRole, 0, Source::KEY_REFRESH_ICON},
    {4, Model::kConnectedRole, 0, Source::KEY_CONNECTED},
};

CUpgradeServerManager& Manager() {
    return Corvel::CSingleton<CUpgradeServerManager>::Instance();
}

// Add and modify both build the endpoint here, so ModifyDevice compares addresses in the engine's
// narrow form and not in the record's.
orvanedesk::ServerInfo Endpoint(const UpgradeServerLoginParam& stParam) {
    orvanedesk::ServerInfo stServerInfo;
    stServerInfo.strAddress = OrvaneGUIToolkit::ConvertFromUnicode(stParam.strAddress);
    stServerInfo.usPort = stParam.usPort;
    return stServerInfo;
}

// Overwrites these four fields only. The caller holds the reference that keeps the server in place
// during the copy.
void FillLoginInfo(CUpgradeServer& server, UpgradeServerLoginParam& stParam) {
    stParam.strGUID = server.GetGUID();
    stParam.strName = OrvaneGUIToolkit::ConvertToUnicode(server.GetName());
    stParam.strAddress = OrvaneGUIToolkit::ConvertToUnicode(server.GetAddress());
    stParam.usPort = server.GetPort();
}

}  // namespace

CUpgradeServerMgrModel::CUpgradeServerMgrModel(QObject* pParent, QWidget* pWidget)
    : OrvaneGUIToolkit::CCombination_Model(pParent), m_pSourceModel(nullptr), m_pWidget(pWidget) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    m_stNodeParam.bObserveServerState = true;

    insertColumns(0, kColumnCount, QModelIndex());
    const char* const apszTitles[kColumnCount] = {
        QT_TR_NOOP("Nick Name"), QT_TR_NOOP("IP"), QT_TR_NOOP("Port"), QT_TR_NOOP("Net Status"), QT_TR_NOOP("Refresh"),
    };
    for (int iColumn = 0; iColumn < kColumnCount; ++iColumn) {
        setHeaderData(iColumn, Qt::Horizontal, tr(apszTitles[iColumn]), Qt::DisplayRole);
        setHeaderData(iColumn, Qt::Horizontal, static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter), Qt::TextAlignmentRole);
    }
    for (const KeyMapping& stMapping : kKeyMappings) {
        AddMapping(stMapping.iColumn, stMapping.iRole, stMapping.iSourceColumn, stMapping.iSourceKey);
    }

    auto* pManager = new (std::nothrow) CUpgradeServerManagerDelegate();
    if (pManager == nullptr) {
        return;
    }
    // The source model owns the manager object and deletes it.
    m_pSourceModel = new (std::nothrow) Source(m_stNodeParam, pManager, this, m_pWidget);
    if (m_pSourceModel.isNull()) {
        delete pManager;
        return;
    }
    AddModel(m_pSourceModel.data());
}

// The source model goes with this model's children.
CUpgradeServerMgrModel::~CUpgradeServerMgrModel() {
    // Clearing a QPointer only forgets the object; it deletes nothing.
    m_pSourceModel.clear();
}

bool CUpgradeServerMgrModel::AddDevice(LPUpgradeServerLoginParam pDeviceLoginInfo) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    const Corvel::CScopedRefPtr<CUpgradeServer> pServer = Manager().AddUpgradeServer(
        OrvaneGUIToolkit::ConvertFromUnicode(pDeviceLoginInfo->strName), Endpoint(*pDeviceLoginInfo), false);
    if (pServer == nullptr) {
        return false;
    }
    // A failed attempt is the link's business: the server exists.
    pServer->Connect();
    return true;
}

bool CUpgradeServerMgrModel::DeleteDevice(LPUpgradeServerLoginParam pDeviceLoginInfo) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    return Manager().DeleteUpgradeServer(pDeviceLoginInfo->strGUID);
}

bool CUpgradeServerMgrModel::ModifyDevice(LPUpgradeServerLoginParam pDeviceLoginInfo, const QModelIndex& index) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    const Corvel::CScopedRefPtr<CUpgradeServer> pServer = ServerOf(index);
    if (pServer == nullptr) {
        return false;
    }
    const orvanedesk::ServerInfo stServerInfo = Endpoint(*pDeviceLoginInfo);
    const bool bEndpointChanged =
        pServer->GetAddress() != stServerInfo.strAddress || pServer->GetPort() != stServerInfo.usPort;
    if (!pServer->Modify(OrvaneGUIToolkit::ConvertFromUnicode(pDeviceLoginInfo->strName), stServerInfo)) {
        return false;
    }
    // The link follows the new endpoint; a new name alone leaves it alone.
    if (bEndpointChanged) {
        if (pServer->IsClientOpen()) {
            pServer->Disconnect();
        }
        pServer->Connect();
    }
    return true;
}

bool CUpgradeServerMgrModel::RefreshDevice(const QModelIndex& index) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    const Corvel::CScopedRefPtr<CUpgradeServer> pServer = ServerOf(index);
    if (pServer == nullptr) {
        return false;
    }
    pServer->RefreshConnection();
    return true;
}

// The delete worker calls this from a pool thread, so it must not read rows or indexes of the
// model.
bool CUpgradeServerMgrModel::GetDeviceLoginInfo(const std::string& strGUID, LPUpgradeServerLoginParam pDeviceLoginInfo) {
    const Corvel::CScopedRefPtr<CUpgradeServer> pServer = Manager().GetUpgradeServer(strGUID);
    if (pServer == nullptr) {
        return false;
    }
    FillLoginInfo(*pServer, *pDeviceLoginInfo);
    return true;
}

bool CUpgradeServerMgrModel::GetDeviceLoginInfo(const QModelIndex& index, LPUpgradeServerLoginParam pDeviceLoginInfo) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    std::string strGUID;
    return GuidOf(index, strGUID) && GetDeviceLoginInfo(strGUID, pDeviceLoginInfo);
}

bool CUpgradeServerMgrModel::GetAllDeviceLoginInfo(QList<UpgradeServerLoginParam>& listDeviceLoginInfo) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    std::vector<Corvel::CScopedRefPtr<CUpgradeServer>> vecServers;
    Manager().GetAllUpgradeServers(vecServers);
    for (const Corvel::CScopedRefPtr<CUpgradeServer>& pServer : vecServers) {
        UpgradeServerLoginParam stParam;
        FillLoginInfo(*pServer, stParam);
        listDeviceLoginInfo.append(stParam);
    }
    return true;
}

// A row can outlast its server for a while, so a valid index may still give null and callers check
// for it.
Corvel::CScopedRefPtr<CUpgradeServer> CUpgradeServerMgrModel::ServerOf(const QModelIndex& index) {
    std::string strGUID;
    if (!GuidOf(index, strGUID)) {
        return Corvel::CScopedRefPtr<CUpgradeServer>();
    }
    return Manager().GetUpgradeServer(strGUID);
}

bool CUpgradeServerMgrModel::GuidOf(const QModelIndex& index, std::string& strGUID) {
    if (!index.isValid()) {
        return false;
    }
    const QVariant varGUID = index.data(kGuidRole);
    // Without this check a missing value would turn into an empty text and pass for a GUID.
    if (!varGUID.isValid()) {
        return false;
    }
    strGUID = varGUID.toString().toStdString();
    return true;
}

}  // namespace Tamber
