/*
 * Turns each notification of one server into a printed line that starts with its GUID. Describe
 * picks the words from the type and reads just the fields that belong to it. The GUID is kept from
 * construction, so printing does not need the server.
 */
#include "ServerObserver.h"

#include <QString>

#include "HostOutput.h"

namespace {

QString Describe(const orvanedesk::IAbstractUpgradeServerObserver::Param& stParam) {
    using Observer = orvanedesk::IAbstractUpgradeServerObserver;
    switch (stParam.iType) {
    case Observer::NameChanged:
        // Names and addresses are decoded from the local 8-bit encoding, while the GUID is read as
        // UTF-8.
        return QString("name changed to \"%1\"").arg(QString::fromLocal8Bit(stParam.strName.c_str()));
    case Observer::AddressChanged:
        return QString("address changed to %1:%2")
            .arg(QString::fromLocal8Bit(stParam.stServerInfo.strAddress.c_str()))
            .arg(stParam.stServerInfo.usPort);
    case Observer::Connected:
        return "connected";
    case Observer::ConnectFailed:
        // The module comes first, then the code: module 2 with code 7 prints "error 2,7".
        return QString("connection failed (error %1,%2)").arg(stParam.stError.iModule).arg(stParam.stError.iCode);
    case Observer::Disconnected:
        return "disconnected";
    case Observer::KeyExchanged:
        return "key exchanged";
    case Observer::KeyExchangeRefused:
        return "key exchange refused";
    case Observer::DevUpdateInfos:
        // Only the number of entries is printed, for the infos and the states alike; an empty list
        // gives 0.
        return QString("%1 device update infos").arg(stParam.vecUpdateInfo.size());
    case Observer::DevUpdateStates:
        return QString("%1 device update states").arg(stParam.vecUpdateState.size());
    // An unknown type is shown by its number, so it still leaves a line.
    default:
        return QString("notification %1").arg(stParam.iType);
    }
}

}  // namespace

CServerObserver::CServerObserver(const std::string& strGUID) : m_strGUID(strGUID) {}

CServerObserver::~CServerObserver() {}

void CServerObserver::UpdateUpgradeServerState(const Param& stParam) {
    HostPrint(QString("server %1: %2").arg(QString::fromStdString(m_strGUID), Describe(stParam)));
}
