#include "host/AbstractDBOperation.h"

#include "logical/DatabaseSession/UpgradeServerDBName.h"

namespace Tamber {

CAbstractDBOperation::CAbstractDBOperation() {}

CAbstractDBOperation::~CAbstractDBOperation() {}

bool CAbstractDBOperation::ImportDB(const QString& strPath) {
    if (!strPath.endsWith(QString::fromStdString(g_strUpgradeServerDBName), Qt::CaseSensitive)) {
        return false;
    }
    // The import's own result: a failed import is no success for the host.
    return ImportSingleDB2x(m_strErrorInfo, strPath, g_strUpgradeServerDBName);
}

void CAbstractDBOperation::GetDBNames(std::vector<std::string>& vecNames) {
    vecNames.clear();
    vecNames.push_back(g_strUpgradeServerDBName);
}

QString CAbstractDBOperation::GetErrorInfo() const { return m_strErrorInfo; }

}  // namespace Tamber
