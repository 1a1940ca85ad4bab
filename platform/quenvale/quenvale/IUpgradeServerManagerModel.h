#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>
#include <mutex>
#include <string>
#include <vector>

#include "corvel/Error.h"
#include "orvanedesk/IAbstractUpgradeServerManager.h"
#include "orvanedesk/IAbstractUpgradeServerManagerObserver.h"
#include "orvanedesk/IAbstractUpgradeServerObserver.h"
#include "orvanedesk/UpgradeServerInfo.h"
#include "quenvale/QuenvaleExport.h"
#include "quenvale/UpgradeServerNodeParam.h"

namespace Quenvale {

// The host's list model of upgrade servers: one row per server of the manager object it is
// given, which it owns and deletes.
//
// Every datum of a row sits in column 0 under its key (KEY_*); columns 1 to 4 stand for the
// page's columns address, port, link state and refresh and answer only what a page reads of
// them as it is: the GUID (ROLE_GUID) in every column, the sort keys (ROLE_SORT) of address
// and port, the refresh icon. Texts are the engine's local code page, converted.
//
// Threads: the manager's and the servers' notifications arrive on the host's notification
// loop; they only queue the GUID there and post one call to this object's (GUI) thread, which
// changes the rows. So the model changes only on its own thread, and no notification waits
// for it. The destructor leaves every observer list with RemoveObserverSync first, so no
// notification reaches it afterwards.
class QUENVALE_API CIUpgradeServerManagerModel : public QAbstractTableModel,
                                                 public orvanedesk::IAbstractUpgradeServerManagerObserver,
                                                 public orvanedesk::IAbstractUpgradeServerObserver {
    Q_OBJECT

public:
    enum Column {
        COLUMN_NAME = 0,
        COLUMN_ADDRESS,
        COLUMN_PORT,
        COLUMN_STATUS,
        COLUMN_REFRESH,
        COLUMN_COUNT,
    };

    // Keys of column 0.
    enum Key {
        KEY_NAME = Qt::DisplayRole,      // QString
        KEY_SERVER_ICON = 356,           // QIcon
        KEY_CONNECTED = 361,             // bool: the link is open and established
        KEY_ADDRESS = 710,               // QString
        KEY_PORT = 712,                  // int
        KEY_STATUS_ICON = 1161,          // QIcon of the link state
        KEY_STATUS_TEXT = 1162,          // QString naming the link state
        KEY_REFRESH_ICON = 1163,         // QIcon
        KEY_KEY_EXCHANGED = 1168,        // bool
        KEY_CONNECT_ERROR_MODULE = 1169, // int: the last failure of the link
        KEY_CONNECT_ERROR_CODE = 1175,   // int
    };

    // Roles answered in every column, or in the columns named.
    enum Role {
        ROLE_SORT = 396,  // COLUMN_ADDRESS: QString that orders addresses by value; COLUMN_PORT: int
        ROLE_GUID = 715,  // QString
    };

    static const char* const kServerIconPath;

    // pWidget gives the style of the icons (the application's when null). A null manager
    // gives an empty model.
    CIUpgradeServerManagerModel(const UpgradeServerNodeParam& stNodeParam,
                                orvanedesk::IAbstractUpgradeServerManager* pManager, QObject* pParent,
                                QWidget* pWidget);
    ~CIUpgradeServerManagerModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int iRole = Qt::DisplayRole) const override;

    // Notification loop.
    void UpdateUpgradeServerManagerState(const orvanedesk::IAbstractUpgradeServerManagerObserver::Param& stParam) override;
    void UpdateUpgradeServerState(const orvanedesk::IAbstractUpgradeServerObserver::Param& stParam) override;

private slots:
    void OnNotificationsPending();

private:
    struct Row {
        std::string strGUID;
        // Owned; given back through the manager when the row goes.
        orvanedesk::IAbstractUpgradeServer* pServer = nullptr;
        orvanedesk::UpgradeServerInfo stInfo;
        bool bKeyExchanged = false;
        Corvel::Error::ErrorCode stConnectError;
    };

    struct Pending {
        bool bFromManager;
        int32_t iType;
        std::string strGUID;
    };

    orvanedesk::IAbstractUpgradeServerManagerObserver* ManagerObserver() { return this; }
    orvanedesk::IAbstractUpgradeServerObserver* ServerObserver() { return this; }

    void Queue(const Pending& stPending);
    void OnServerAdded(const std::string& strGUID);
    void OnServerDeleted(const std::string& strGUID);
    void OnServerChanged(const std::string& strGUID);
    // Observes the server (when asked to) and reads its values.
    Row MakeRow(orvanedesk::IAbstractUpgradeServer* pServer);
    static void ReadServer(Row& stRow);
    void ReleaseRow(Row& stRow);
    int FindRow(const std::string& strGUID) const;
    QVariant KeyData(const Row& stRow, int iKey) const;
    QIcon StyleIcon(int iStandardPixmap) const;

    const UpgradeServerNodeParam m_stNodeParam;
    orvanedesk::IAbstractUpgradeServerManager* const m_pManager;
    const QPointer<QWidget> m_pWidget;
    // GUI thread only.
    std::vector<Row> m_vecRows;

    // Filled on the notification loop, emptied on the GUI thread.
    std::mutex m_mutexPending;
    std::vector<Pending> m_vecPending;
    bool m_bCallPosted = false;
};

}  // namespace Quenvale
