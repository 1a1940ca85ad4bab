/*
 * Prepares the plug-in database for tests, empties it between them and holds locks on it.
 * CheckPluginDatabase has to succeed first, since the other functions use tables that must already
 * exist. Clearing and locking each open their own connection to the same path.
 */
#include "TestDatabase.h"

#include <QString>

#include "corvel/FileUtil.h"
#include "logical/DatabaseSession/UpgradeServerDBName.h"
#include "peltrix/SQLite3Conn.h"
#include "quenvale/BaseDBCheckImpl.h"
#include "quenvale/DBCheckImplHelper.h"
#include "quenvale/DBCheckOperation.h"

namespace TamberTest {

namespace {

class CPluginDatabaseCheck : public Quenvale::CBaseDBCheckImpl, public Quenvale::CDBCheckImplHelper {
public:
    bool CheckDB() override { return CheckSingleDBExisted(m_strErrorInfo, g_strUpgradeServerDBName); }
    QString GetErrorInfo() override { return m_strErrorInfo; }
    bool ImportData(QString&, const std::string&, const std::string&) override { return false; }

private:
    QString m_strErrorInfo;
};

}  // namespace

bool CheckPluginDatabase(std::string* pstrReason) {
    auto* pCheck = new CPluginDatabaseCheck();
    Quenvale::CDBCheckOperation operation(pCheck);
    const bool bOk = operation.Exec() == Quenvale::CDBBaseOperation::kSuccess;
    // The error text is copied on success too, and while the operation is still in scope.
    if (pstrReason != nullptr) {
        *pstrReason = pCheck->GetErrorInfo().toStdString();
    }
    return bOk;
}

std::string PluginDatabasePath() { return Corvel::FileUtil::GetCurExeDirUtf8() + g_strUpgradeServerDBName; }

void ClearPluginDatabase() {
    Peltrix::CSQLite3Conn conn;
    conn.Open(PluginDatabasePath(), false, "");
    conn.Execute("DELETE FROM UpgradeServer");
    conn.Execute("DELETE FROM Config");
}

CPluginDatabaseLock::CPluginDatabaseLock(Kind eKind) {
    m_conn.Open(PluginDatabasePath(), false, "");
    if (eKind == kRead) {
        // A deferred SQLite transaction takes no lock until its first read, hence the SELECT; the
        // open transaction then keeps the shared lock.
        m_conn.Begin();
        Peltrix::CSQLite3Recordset rs;
        m_conn.Execute("SELECT * FROM UpgradeServer", rs);
    } else {
        m_conn.Execute(eKind == kWrite ? "BEGIN IMMEDIATE" : "BEGIN EXCLUSIVE");
    }
}

CPluginDatabaseLock::~CPluginDatabaseLock() { Release(); }

void CPluginDatabaseLock::Release() {
    // The flag makes the destructor's call do nothing after an explicit Release. It is a plain
    // bool, so a releasing thread must be joined before destruction.
    if (!m_bReleased) {
        m_bReleased = true;
        m_conn.Commit();
    }
}

}  // namespace TamberTest
