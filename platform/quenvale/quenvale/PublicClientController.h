#pragma once

#include <QObject>
#include <QString>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "guitoolkit/ObjectSingleton.h"
#include "orvanedesk/OperationLogStruct.h"
#include "quenvale/QuenvaleExport.h"
#include "quenvale/ShowNoPrivilegeWay.h"
#include "quenvale/UserPermission.h"

class QWidget;

// The host client's controller: the user's rights, the operation log, the text of the last
// error and the notice that the upgrade-server settings changed. One per process, reached
// through OrvaneGUIToolkit::CObjectSingleton<CPublicClientController>::Instance(). It keeps a
// record of the right checks and log entries asked of it, which the host (and tests) read.
// Every member may be called from any thread.
class QUENVALE_API CPublicClientController : public QObject {
    Q_OBJECT

public:
    struct RightCheck {
        UserPermission::Type eRight;
        QWidget* pWidget;
        Quenvale::ShowNoPrivilegeWay eWay;
        bool bGranted;
    };

    CPublicClientController();
    ~CPublicClientController() override;

    // True when the logged-in user holds the right. A missing right is shown as eWay asks.
    bool CheckOtherOperRight(UserPermission::Type eRight, QWidget* pWidget, Quenvale::ShowNoPrivilegeWay eWay);
    // One operation-log entry; strNickName in the local code page.
    void WriteUpgradeServerDeviceManageLog(orvanedesk::OperationLogStruct::LogType eLogType,
                                           const std::string& strNickName);
    // The text of the calling thread's last error.
    QString GetErrorInfo();

    // The logged-in user's rights: every right until one is taken away.
    void SetOperRight(UserPermission::Type eRight, bool bHeld);

    std::vector<RightCheck> GetRightChecks() const;
    std::vector<orvanedesk::OperationLogStruct> GetOperationLog() const;
    void ClearRecords();

signals:
    // Emitted by the host after the local upgrade server's port or the on/off switch changed.
    void SignalUpgradeServerParamsChanged();

private:
    mutable std::mutex m_mutex;
    std::set<int> m_setDeniedRights;
    std::vector<RightCheck> m_vecRightChecks;
    std::vector<orvanedesk::OperationLogStruct> m_vecOperationLog;
};

template <>
QUENVALE_API CPublicClientController* OrvaneGUIToolkit::CObjectSingleton<CPublicClientController>::Instance();
