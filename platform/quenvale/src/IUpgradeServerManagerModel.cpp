/*
 * Presents a manager's servers as table rows and keeps the rows in step with its notifications.
 * The constructor registers as observer and fills the rows; afterwards a notification passes
 * through Queue to OnNotificationsPending, which adds, removes or re-reads the row with that GUID.
 * Reads through data are answered from values cached in the row, without a call into the server.
 * The server pointers in the rows go back to the manager through ReleaseRow, and the manager
 * itself is deleted only after the last of them.
 */
#include "quenvale/IUpgradeServerManagerModel.h"

#include <QApplication>
#include <QHostAddress>
#include <QIcon>
#include <QStyle>

#include "guitoolkit/UnicodeConvert.h"

namespace Quenvale {

namespace {

// Addresses in one order of their values: IPv4 ones as their mapped IPv6 forms, so both
// families compare digit by digit; texts that are no address after all of them.
QString AddressSortKey(const QString& strAddress) {
    const QHostAddress address(strAddress);
    if (address.protocol() != QAbstractSocket::IPv4Protocol &&
        address.protocol() != QAbstractSocket::IPv6Protocol) {
        return QStringLiteral("1") + strAddress;
    }
    const Q_IPV6ADDR stBytes = address.toIPv6Address();
    const QByteArray baBytes(reinterpret_cast<const char*>(stBytes.c), sizeof(stBytes.c));
    return QStringLiteral("0") + QString::fromLatin1(baBytes.toHex());
}

}  // namespace

const char* const CIUpgradeServerManagerModel::kServerIconPath =
    ":/OrvaneDesk/Tree/Images/Public/Control/Tree/UpgradeServer.png";

CIUpgradeServerManagerModel::CIUpgradeServerManagerModel(const UpgradeServerNodeParam& stNodeParam,
                                                         orvanedesk::IAbstractUpgradeServerManager* pManager,
                                                         QObject* pParent, QWidget* pWidget)
    : QAbstractTableModel(pParent), m_stNodeParam(stNodeParam), m_pManager(pManager), m_pWidget(pWidget) {
    if (m_pManager == nullptr) {
        return;
    }
    // Observe before listing: a server added meanwhile is then announced, and found listed.
    m_pManager->AddObserver(ManagerObserver());
    std::vector<orvanedesk::IAbstractUpgradeServer*> vecServers;
    m_pManager->GetAllUpgradeServers(vecServers);
    for (orvanedesk::IAbstractUpgradeServer* pServer : vecServers) {
        if (pServer != nullptr) {
            // No insert signals are needed, since no view can be attached while the constructor
            // runs.
            m_vecRows.push_back(MakeRow(pServer));
        }
    }
}

CIUpgradeServerManagerModel::~CIUpgradeServerManagerModel() {
    if (m_pManager == nullptr) {
        return;
    }
    // The order matters: first no further additions or deletions can be announced, then the rows
    // are released while the manager they go back to still exists, and only then is it deleted.
    m_pManager->RemoveObserverSync(ManagerObserver());
    for (Row& stRow : m_vecRows) {
        ReleaseRow(stRow);
    }
    m_vecRows.clear();
    delete m_pManager;
}

int CIUpgradeServerManagerModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_vecRows.size());
}

int CIUpgradeServerManagerModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant CIUpgradeServerManagerModel::data(const QModelIndex& index, int iRole) const {
    // The row test also turns away an index that was kept past a removal and now points beyond the
    // end.
    if (!index.isValid() || index.model() != this || index.row() >= rowCount()) {
        return QVariant();
    }
    const Row& stRow = m_vecRows[static_cast<size_t>(index.row())];
    if (iRole == ROLE_GUID) {
        return QString::fromStdString(stRow.strGUID);
    }
    switch (index.column()) {
        case COLUMN_NAME:
            // The role is used directly as the key. Qt::DisplayRole therefore yields the name,
            // because KEY_NAME has the same value.
            return KeyData(stRow, iRole);
        case COLUMN_ADDRESS:
            return iRole == ROLE_SORT ? QVariant(AddressSortKey(KeyData(stRow, KEY_ADDRESS).toString())) : QVariant();
        case COLUMN_PORT:
            return iRole == ROLE_SORT ? KeyData(stRow, KEY_PORT) : QVariant();
        case COLUMN_REFRESH:
            return iRole == Qt::DecorationRole ? KeyData(stRow, KEY_REFRESH_ICON) : QVariant();
        default:
            return QVariant();
    }
}

// Maps a key to the row's cached values. A role that is no key, such as Qt::ToolTipRole, ends in
// the default branch with an invalid QVariant, which views take as nothing to show.
QVariant CIUpgradeServerManagerModel::KeyData(const Row& stRow, int iKey) const {
    switch (iKey) {
        case KEY_NAME:
            return OrvaneGUIToolkit::ConvertToUnicode(stRow.stInfo.strName);
        case KEY_SERVER_ICON:
            return QIcon(QString::fromLatin1(kServerIconPath));
        case KEY_CONNECTED:
            return stRow.stInfo.bConnected;
        case KEY_ADDRESS:
            return OrvaneGUIToolkit::ConvertToUnicode(stRow.stInfo.strAddress);
        case KEY_PORT:
            return static_cast<int>(stRow.stInfo.usPort);
        case KEY_STATUS_ICON:
            return StyleIcon(stRow.stInfo.bConnected ? QStyle::SP_DialogApplyButton : QStyle::SP_DialogCancelButton);
        case KEY_STATUS_TEXT:
            return stRow.stInfo.bConnected ? tr("Connected") : tr("Not connected");
        case KEY_REFRESH_ICON:
            return StyleIcon(QStyle::SP_BrowserReload);
        case KEY_KEY_EXCHANGED:
            return stRow.bKeyExchanged;
        case KEY_CONNECT_ERROR_MODULE:
            return static_cast<int>(stRow.stConnectError.iModule);
        case KEY_CONNECT_ERROR_CODE:
            return static_cast<int>(stRow.stConnectError.iCode);
        default:
            return QVariant();
    }
}

QIcon CIUpgradeServerManagerModel::StyleIcon(int iStandardPixmap) const {
    // The QPointer turns null when the widget is destroyed, so a model that outlives its widget
    // falls back to the application's style.
    const QStyle* pStyle = m_pWidget.isNull() ? QApplication::style() : m_pWidget->style();
    return pStyle->standardIcon(static_cast<QStyle::StandardPixmap>(iStandardPixmap), nullptr, m_pWidget.data());
}

void CIUpgradeServerManagerModel::UpdateUpgradeServerManagerState(
    const orvanedesk::IAbstractUpgradeServerManagerObserver::Param& stParam) {
    Queue({true, stParam.iType, stParam.strGUID});
}

void CIUpgradeServerManagerModel::UpdateUpgradeServerState(const orvanedesk::IAbstractUpgradeServerObserver::Param& stParam) {
    Queue({false, stParam.iType, stParam.strGUID});
}

// Only the first notification since the last drain posts a call. If three arrive before the GUI
// thread runs, the first posts, the other two just append, and one call handles all three in their
// order of arrival.
void CIUpgradeServerManagerModel::Queue(const Pending& stPending) {
    bool bPost = false;
    {
        std::lock_guard<std::mutex> lock(m_mutexPending);
        m_vecPending.push_back(stPending);
        bPost = !m_bCallPosted;
        m_bCallPosted = true;
    }
    // Posted by name, carrying nothing: what the call reads crosses under the mutex above.
    if (bPost) {
        QMetaObject::invokeMethod(this, "OnNotificationsPending", Qt::QueuedConnection);
    }
}

void CIUpgradeServerManagerModel::OnNotificationsPending() {
    std::vector<Pending> vecPending;
    {
        std::lock_guard<std::mutex> lock(m_mutexPending);
        // The list is taken and the flag cleared under one lock. A notification arriving later
        // finds the flag false and posts a new call, so none stays behind in the list without a
        // call to fetch it.
        vecPending.swap(m_vecPending);
        m_bCallPosted = false;
    }
    // No lock is held from here on: releasing a row waits for its server's notifications,
    // which take the mutex.
    for (const Pending& stPending : vecPending) {
        // The type of a server's notification is not looked at: whatever changed, the whole row is
        // read again.
        if (!stPending.bFromManager) {
            OnServerChanged(stPending.strGUID);
        } else if (stPending.iType == orvanedesk::IAbstractUpgradeServerManagerObserver::ServerAdded) {
            OnServerAdded(stPending.strGUID);
        } else if (stPending.iType == orvanedesk::IAbstractUpgradeServerManagerObserver::ServerDeleted) {
            OnServerDeleted(stPending.strGUID);
        }
    }
}

void CIUpgradeServerManagerModel::OnServerAdded(const std::string& strGUID) {
    // Listed already when it came while the constructor listed the servers.
    if (FindRow(strGUID) >= 0) {
        return;
    }
    // Gone again when its deletion is queued behind this.
    orvanedesk::IAbstractUpgradeServer* pServer = m_pManager->GetUpgradeServer(strGUID);
    if (pServer == nullptr) {
        return;
    }
    // The new row goes to the end, so its index is the count before the insertion: with three rows
    // present it is 3.
    const int iRow = rowCount();
    beginInsertRows(QModelIndex(), iRow, iRow);
    m_vecRows.push_back(MakeRow(pServer));
    endInsertRows();
}

void CIUpgradeServerManagerModel::OnServerDeleted(const std::string& strGUID) {
    const int iRow = FindRow(strGUID);
    if (iRow < 0) {
        return;
    }
    beginRemoveRows(QModelIndex(), iRow, iRow);
    // The row is copied out so that its server can be given back after the views have dropped the
    // row and no index leads to it.
    Row stRow = m_vecRows[static_cast<size_t>(iRow)];
    m_vecRows.erase(m_vecRows.begin() + iRow);
    endRemoveRows();
    ReleaseRow(stRow);
}

// The row may already be gone when a change was queued behind the server's deletion; such a change
// is dropped.
void CIUpgradeServerManagerModel::OnServerChanged(const std::string& strGUID) {
    const int iRow = FindRow(strGUID);
    if (iRow < 0) {
        return;
    }
    ReadServer(m_vecRows[static_cast<size_t>(iRow)]);
    // Covers all columns because the address and port sort keys come from the same values. Without
    // a role list, views treat every role as changed.
    emit dataChanged(index(iRow, 0), index(iRow, COLUMN_COUNT - 1));
}

CIUpgradeServerManagerModel::Row CIUpgradeServerManagerModel::MakeRow(orvanedesk::IAbstractUpgradeServer* pServer) {
    Row stRow;
    stRow.strGUID = pServer->GetGUID();
    stRow.pServer = pServer;
    // Observed before it is read, so that no change falls between the two.
    if (m_stNodeParam.bObserveServerState) {
        pServer->AddObserver(ServerObserver());
    }
    ReadServer(stRow);
    return stRow;
}

// Refreshes the cached values but not the GUID, which stays the row's identity for FindRow. Needs
// pServer to be set.
void CIUpgradeServerManagerModel::ReadServer(Row& stRow) {
    stRow.stInfo = stRow.pServer->GetInfo();
    stRow.bKeyExchanged = stRow.pServer->IsKeyExchanged();
    stRow.stConnectError = stRow.pServer->GetConnectError();
}

void CIUpgradeServerManagerModel::ReleaseRow(Row& stRow) {
    if (m_stNodeParam.bObserveServerState) {
        // Must precede the release, as the server pointer is not to be used once it is given back.
        // Done only under the setting that made MakeRow add the observer.
        stRow.pServer->RemoveObserverSync(ServerObserver());
    }
    m_pManager->ReleaseUpgradeServer(stRow.pServer);
    stRow.pServer = nullptr;
}

// Returns the index of the first row with this GUID, or -1. The index holds only until the next
// insertion or removal.
int CIUpgradeServerManagerModel::FindRow(const std::string& strGUID) const {
    for (size_t i = 0; i < m_vecRows.size(); ++i) {
        if (m_vecRows[i].strGUID == strGUID) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace Quenvale
