/*
 * Looks the name up among the known schemas, then has the file of that name checked against the
 * schema found.
 */
#include "quenvale/DBCheckImplHelper.h"

#include "DBSchema.h"
#include "SingleDBCheck.h"
#include "corvel/FileUtil.h"

namespace Quenvale {

bool CDBCheckImplHelper::CheckSingleDBExisted(QString& strErrorInfo, const std::string& strDBName) const {
    const details::DBSchema* pSchema = details::FindDBSchema(strDBName);
    if (!pSchema) {
        strErrorInfo = QString::fromStdString("unknown database " + strDBName);
        return false;
    }
    // Plain concatenation: the directory text has to bring its own trailing separator.
    details::CSingleDBCheck check(Corvel::FileUtil::GetCurExeDirUtf8() + strDBName, *pSchema);
    return check.Run(strErrorInfo);
}

}  // namespace Quenvale
