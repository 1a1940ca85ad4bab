#include "host/AbstractDBOperation.h"

#include "foundation/PluginLog.h"
#include "logical/DatabaseSession/UpgradeServerDBName.h"

namespace Tamber {

CAbstractDBOperation::CAbstractDBOperation() {}

CAbstractDBOperation::~CAbstractDBOperation() {}

bool CAbstractDBOperation::ImportDB(const QString& strPath) {
    if (!strPath.endsWith(QString::fromStdString(g_strUpgradeServerDBName), Qt::CaseSensitive)) {
        return false;
    }
    // The import's own result: a failed import is no success for the host, whose user finds
    // the reason in the log (the host cannot reach GetErrorInfo).
    if (ImportSingleDB2x(m_strErrorInfo, strPath, g_strUpgradeServerDBName)) {
        return true;
    }
    TAMBER_LOG_ERROR("zr", "ImportDB error, path: %s, msg: %s", strPath.toUtf8().constData(),
                     m_strErrorInfo.toUtf8().constData());
    return false;
}

void CAbstractDBOperation::GetDBNames(std::vector<std::string>& vecNames) {
    vecNames.clear();
    vecNames.push_back(g_strUpgradeServerDBName);
}

QString CAbstractDBOperation::GetErrorInfo() const { return m_strErrorInfo; }

}  // namespace Tamber
