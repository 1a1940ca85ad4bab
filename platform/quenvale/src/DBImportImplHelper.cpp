/*
 * Refuses a target name without a known schema, then lets a short-lived updater do the import and
 * passes on its message on failure.
 */
#include "quenvale/DBImportImplHelper.h"

#include "DBSchema.h"
#include "brennick/DBUpdate.h"
#include "corvel/FileUtil.h"

namespace Quenvale {

bool CDBImportImplHelper::ImportSingleDB2x(QString& strErrorInfo, const QString& strPath,
                                           const std::string& strDBName) const {
    // Only the existence of the schema matters here; the updater is not given it.
    if (!details::FindDBSchema(strDBName)) {
        strErrorInfo = QString::fromStdString("unknown database " + strDBName);
        return false;
    }
    Brennick::CDBUpdate update;
    if (!update.ImportData(strPath.toStdString(), Corvel::FileUtil::GetCurExeDirUtf8() + strDBName)) {
        strErrorInfo = QString::fromStdString(update.GetLastErrorMsg());
        return false;
    }
    return true;
}

}  // namespace Quenvale
