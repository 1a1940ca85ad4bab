#include "ServerObserver.h"

#include <QString>
#include <QStringList>

#include "HostOutput.h"
#include "HostText.h"
#include "guitoolkit/ObjectSingleton.h"
#include "quenvale/PublicClientController.h"

namespace {

using Observer = orvanedesk::IAbstractUpgradeServerObserver;

// A post may name thousands of devices: a line shows the first of them.
const size_t kDevicesShown = 10;
const int kNameChars = 64;
const int kVersionChars = 32;

// The host's text for an error, as the plug-in's own page shows it. The text is of the
// calling thread's last error, which is put back afterwards.
QString ErrorText(const Corvel::Error::ErrorCode& stError) {
    const Corvel::Error::ErrorCode stBefore = Corvel::Error::GetLastError();
    Corvel::Error::SetLastError(stError);
    const QString strText = OrvaneGUIToolkit::CObjectSingleton<CPublicClientController>::Instance()->GetErrorInfo();
    Corvel::Error::SetLastError(stBefore);
    return strText;
}

template <class Entry>
QString DeviceList(const std::vector<Entry>& vecEntries, const std::function<QString(const Entry&)>& describe) {
    QStringList listShown;
    for (size_t uIndex = 0; uIndex < vecEntries.size() && uIndex < kDevicesShown; ++uIndex) {
        listShown << describe(vecEntries[uIndex]);
    }
    QString strList = listShown.join(", ");
    if (vecEntries.size() > kDevicesShown) {
        strList += QString(" and %1 more").arg(vecEntries.size() - kDevicesShown);
    }
    return strList;
}

QString Name(const std::string& strName) { return "\"" + PrintableLocalText(strName, kNameChars) + "\""; }

QString Endpoint(const std::string& strAddress, uint16_t usPort) {
    return PrintableLocalText(strAddress, kNameChars) + ":" + QString::number(usPort);
}

}  // namespace

CServerObserver::CServerObserver(orvanedesk::IAbstractUpgradeServer& server, Handler handler)
    : m_server(server), m_strGUID(server.GetGUID()), m_handler(std::move(handler)) {}

CServerObserver::~CServerObserver() {}

QString CServerObserver::Describe(const Param& stParam) const {
    switch (stParam.iType) {
    case Observer::NameChanged:
        return "name changed to " + Name(stParam.strName);
    case Observer::AddressChanged:
        return "address changed to " + Endpoint(stParam.stServerInfo.strAddress, stParam.stServerInfo.usPort);
    case Observer::Connected:
        return "connected";
    case Observer::ConnectFailed:
        return QString("connection to %1 failed: %2 (error %3,%4)")
            .arg(Endpoint(m_server.GetAddress(), m_server.GetPort()), ErrorText(stParam.stError),
                 QString::number(stParam.stError.iModule), QString::number(stParam.stError.iCode));
    case Observer::Disconnected:
        return "disconnected";
    case Observer::KeyExchanged:
        return "key exchanged";
    case Observer::KeyExchangeRefused:
        return "key exchange refused";
    case Observer::DevUpdateInfos:
        return QString("%1 an update: %2")
            .arg(Count(stParam.vecUpdateInfo.size(), "device needs", "devices need"),
                 DeviceList<orvanedesk::DevUpdateInfoParam>(
                stParam.vecUpdateInfo, [](const orvanedesk::DevUpdateInfoParam& stInfo) {
                    return QString("%1 to %2 (%3)")
                        .arg(Name(stInfo.strName), PrintableLocalText(stInfo.strUpdatePackageVersion, kVersionChars),
                             PrintableLocalText(stInfo.strUpdatePackageName, kNameChars));
                }));
    case Observer::DevUpdateStates:
        return "update progress: " +
               DeviceList<orvanedesk::DevUpdateStateParam>(
                   stParam.vecUpdateState, [](const orvanedesk::DevUpdateStateParam& stState) {
                       QString strState = QString("%1 %2% (state %3")
                                              .arg(Name(stState.strName), QString::number(stState.iProgress),
                                                   QString::number(stState.iState));
                       if (stState.iError != 0) {
                           strState += ", error " + QString::number(stState.iError);
                       }
                       return strState + ")";
                   });
    default:
        return QString("notification %1").arg(stParam.iType);
    }
}

void CServerObserver::UpdateUpgradeServerState(const Param& stParam) {
    HostPrint(QString("server %1: %2").arg(QString::fromStdString(m_strGUID), Describe(stParam)));
    m_handler(m_server, stParam);
}
