/*
 * Prints a line for each manager notification and then passes it to the handler given at
 * construction, on the same thread.
 */
#include "ManagerObserver.h"

#include <QString>

#include "HostOutput.h"

CManagerObserver::CManagerObserver(Handler handler) : m_handler(std::move(handler)) {}

CManagerObserver::~CManagerObserver() {}

void CManagerObserver::UpdateUpgradeServerManagerState(const Param& stParam) {
    // Types other than the two known ones are still printed, as "notification", and handed on.
    const char* pszWhat = stParam.iType == ServerAdded     ? "server added"
                          : stParam.iType == ServerDeleted ? "server deleted"
                                                           : "notification";
    HostPrint(QString("manager: %1 %2").arg(pszWhat, QString::fromStdString(stParam.strGUID)));
    // Called after the print, so the line comes before any output of the handler.
    m_handler(stParam);
}
