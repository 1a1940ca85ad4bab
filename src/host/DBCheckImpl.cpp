/*
 * Runs the database check through the inherited helper, handing it the text that GetErrorInfo
 * returns, and imports through an updater that lives for one call.
 */
#include "host/DBCheckImpl.h"

#include "brennick/DBUpdate.h"
#include "logical/DatabaseSession/UpgradeServerDBName.h"

namespace Tamber {

CDBCheckImpl::CDBCheckImpl() {}

CDBCheckImpl::~CDBCheckImpl() {}

bool CDBCheckImpl::CheckDB() { return CheckSingleDBExisted(m_strErrorInfo, g_strUpgradeServerDBName); }

QString CDBCheckImpl::GetErrorInfo() { return m_strErrorInfo; }

bool CDBCheckImpl::ImportData(QString& strErrorInfo, const std::string& strFirst, const std::string& strSecond) {
    Brennick::CDBUpdate update;
    const bool bImported = update.ImportData(strFirst, strSecond);
    // On success the caller's text stays as it was.
    if (!bImported) {
        strErrorInfo = QString::fromStdString(update.GetLastErrorMsg());
    }
    return bImported;
}

}  // namespace Tamber
