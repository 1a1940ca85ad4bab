/*
 * Stores the servers and the removed flag of the local server in SQLite. The static operations
 * reach the single connection through Instance() and run fixed SQL through the Execute overloads,
 * which turn a thrown wrapper error into a log line and a false result. The transaction functions
 * work on that same connection, so statements issued between begin and commit belong to the
 * transaction whoever issues them. Reading checks rows before they become records, since the file
 * may hold values that this code did not write.
 */
#include "logical/DatabaseSession/UpgradeServerDBConn.h"

#include "corvel/FileUtil.h"
#include "foundation/PluginLog.h"
#include "foundation/Singleton.h"
#include "logical/DatabaseSession/UpgradeServerDBName.h"

namespace Tamber {

namespace {

const char* const kLogModule = "zr";

#define TAMBER_LOG_DB_ERROR(iCode, strMessage) \
    TAMBER_LOG_FATAL(kLogModule, "data base error, error code: %d, error message: %s", (iCode), (strMessage).c_str())

// The row id only names a row that has no GUID in the log.
const char* const kSelectServers = "SELECT *, rowid FROM UpgradeServer";
// Counted from zero: the star yields the five table columns 0 to 4 and rowid follows them. A
// column added to the table moves it, and this number must follow.
const int kRowIdColumn = 5;
// What the plug-in stores: a 16-bit port, 0 included (the local server's port while the host
// gives none).
const int64_t kMinPort = 0;
const int64_t kMaxPort = 65535;
const char* const kInsertServer =
    "INSERT INTO UpgradeServer (GUID, Name, LoginAddress, LoginPort, AutoAdded)VALUES (?, ?, ?, ?, ?) ";
// The GUID is the last placeholder here but the first in the insert, so the two parameter lists
// differ in order.
const char* const kUpdateServer =
    "UPDATE UpgradeServer SET Name = ?, LoginAddress = ?, LoginPort = ?,AutoAdded = ? WHERE GUID = ? ";
const char* const kDeleteServer = "DELETE FROM UpgradeServer WHERE (GUID = ?);";
const char* const kSelectConfig = "SELECT * FROM Config";
const char* const kDeleteConfig = "DELETE FROM Config";
const char* const kInsertConfig = "INSERT INTO Config(LocalUpgradeServerBeRemoved) VALUES (?); ";

// Readers compare the stored number with 1, so a value such as 2 in the file reads as false.
int AsFlag(bool bValue) { return bValue ? 1 : 0; }

}  // namespace

CUpgradeServerDBConn::CUpgradeServerDBConn() {
    const std::string strPath = Corvel::FileUtil::GetCurExeDirUtf8() + g_strUpgradeServerDBName;
    // The error stops here, so the object gets constructed even when opening failed; callers
    // notice only through the results of their own statements. The timeout comes second because it
    // applies to an open connection.
    try {
        Open(strPath, true, "");
        SetBusyTimeout(kBusyTimeoutMs);
    } catch (const Peltrix::CSQlite3Error& error) {
        TAMBER_LOG_DB_ERROR(error.GetErrorCode(), error.GetErrorMessage());
    }
}

CUpgradeServerDBConn::~CUpgradeServerDBConn() {}

bool CUpgradeServerDBConn::Execute(const std::string& strSql) {
    return Execute(strSql, std::vector<Peltrix::CSQLite3Param>());
}

bool CUpgradeServerDBConn::Execute(const std::string& strSql, Peltrix::CSQLite3Recordset& rRecordset) {
    return Execute(strSql, std::vector<Peltrix::CSQLite3Param>(), rRecordset);
}

bool CUpgradeServerDBConn::Execute(const std::string& strSql,
                                   const std::vector<Peltrix::CSQLite3Param>& vecParams) {
    try {
        // The qualified name selects the base class version; without it this overload would call
        // itself without end.
        return Peltrix::CSQLite3Conn::Execute(strSql, vecParams);
    } catch (const Peltrix::CSQlite3Error& error) {
        TAMBER_LOG_DB_ERROR(error.GetErrorCode(), error.GetErrorMessage());
        return false;
    }
}

bool CUpgradeServerDBConn::Execute(const std::string& strSql,
                                   const std::vector<Peltrix::CSQLite3Param>& vecParams,
                                   Peltrix::CSQLite3Recordset& rRecordset) {
    try {
        return Peltrix::CSQLite3Conn::Execute(strSql, vecParams, rRecordset);
    } catch (const Peltrix::CSQlite3Error& error) {
        TAMBER_LOG_DB_ERROR(error.GetErrorCode(), error.GetErrorMessage());
        return false;
    }
}

CUpgradeServerDBConn& CUpgradeServerDBConn::Instance() {
    return Corvel::CSingleton<CUpgradeServerDBConn>::Instance();
}

void CUpgradeServerDBConn::LogTransactionError() {
    TAMBER_LOG_DB_ERROR(GetLastErrorCode(), GetLastErrorMessage());
}

bool CUpgradeServerDBConn::BeginTransaction() {
    CUpgradeServerDBConn& conn = Instance();
    // A failure shows in the result here, so the code and message are asked of the connection
    // instead of taken from a caught error.
    if (!conn.Begin()) {
        conn.LogTransactionError();
        return false;
    }
    return true;
}

bool CUpgradeServerDBConn::CommitTransaction() {
    CUpgradeServerDBConn& conn = Instance();
    if (conn.Commit()) {
        return true;
    }
    // Logged before the rollback, which is an operation of its own and may replace the
    // connection's last error.
    conn.LogTransactionError();
    // Left open, the transaction would swallow every later write of the process.
    RollbackTransaction();
    // Stays false when the rollback worked, because the writes were still not stored.
    return false;
}

void CUpgradeServerDBConn::RollbackTransaction() {
    CUpgradeServerDBConn& conn = Instance();
    if (!conn.Rollback()) {
        conn.LogTransactionError();
    }
}

bool CUpgradeServerDBConn::QueryAllUpgradeServers(std::vector<UpgradeServerDBInfo>& vecInfo, size_t& nRows) {
    // Both outputs are reset before the query, so a failure leaves nothing of an earlier call in
    // them.
    vecInfo.clear();
    nRows = 0;
    Peltrix::CSQLite3Recordset recordset;
    if (!Instance().Execute(kSelectServers, recordset)) {
        return false;
    }
    for (; !recordset.IsEOF(); recordset.Next()) {
        // Counted before the checks: of three rows with one lacking a GUID, nRows is 3 and vecInfo
        // gets 2. A caller can thus tell an empty table from one whose rows were left out.
        ++nRows;
        UpgradeServerDBInfo stInfo;
        UpgradeServerDBInfo::SetText(stInfo.GUID, recordset.GetString(0));
        // Read whole, so that a port outside the range is seen instead of its low 16 bits.
        const int64_t iPort = recordset.GetInt64(3);
        // The plug-in never writes such a row; loaded, it would be a server that no one can
        // reach or tell apart. It stays in the file for the user to mend.
        if (stInfo.GUID[0] == '\0') {
            TAMBER_LOG_ERROR(kLogModule, "UpgradeServer row with rowid %lld is not loaded: it has no GUID.",
                             static_cast<long long>(recordset.GetInt64(kRowIdColumn)));
            continue;
        }
        // Must come before the cast to 16 bits below, which would turn 65536 into 0 and -1 into
        // 65535, both looking like valid ports.
        if (iPort < kMinPort || iPort > kMaxPort) {
            TAMBER_LOG_ERROR(kLogModule, "UpgradeServer row [ %s ] is not loaded: its port %lld is outside 0 to 65535.",
                             stInfo.GUID, static_cast<long long>(iPort));
            continue;
        }
        UpgradeServerDBInfo::SetText(stInfo.Name, recordset.GetString(1));
        UpgradeServerDBInfo::SetText(stInfo.LoginAddress, recordset.GetString(2));
        stInfo.LoginPort = static_cast<uint16_t>(iPort);
        stInfo.AutoAdded = recordset.GetInt(4) == 1;
        vecInfo.push_back(stInfo);
    }
    return true;
}

bool CUpgradeServerDBConn::InsertUpgradeServer(const UpgradeServerDBInfo& stInfo) {
    // The values are bound by position and have to keep the order of the column list in
    // kInsertServer.
    return Instance().Execute(kInsertServer, {std::string(stInfo.GUID), std::string(stInfo.Name),
                                              std::string(stInfo.LoginAddress), stInfo.LoginPort,
                                              AsFlag(stInfo.AutoAdded)});
}

bool CUpgradeServerDBConn::UpdateUpgradeServer(const UpgradeServerDBInfo& stInfo) {
    // A GUID that no row has is no error to SQLite; the statement then changes nothing.
    return Instance().Execute(kUpdateServer, {std::string(stInfo.Name), std::string(stInfo.LoginAddress),
                                              stInfo.LoginPort, AsFlag(stInfo.AutoAdded),
                                              std::string(stInfo.GUID)});
}

void CUpgradeServerDBConn::DeleteUpgradeServer(const std::string& strGUID) {
    // The result is dropped, so a failed delete shows in the log only.
    Instance().Execute(kDeleteServer, {strGUID});
}

bool CUpgradeServerDBConn::QueryLocalUpgradeServerBeRemoved(bool& bRemoved) {
    // Set first, so that a failed query and an empty table both leave it false.
    bRemoved = false;
    Peltrix::CSQLite3Recordset recordset;
    if (!Instance().Execute(kSelectConfig, recordset)) {
        return false;
    }
    // With several rows the last one read decides: 1 followed by 0 gives false.
    while (!recordset.IsEOF()) {
        bRemoved = recordset.GetInt(0) == 1;
        recordset.Next();
    }
    return true;
}

void CUpgradeServerDBConn::SaveLocalUpgradeServerBeRemoved(const bool& bRemoved) {
    CUpgradeServerDBConn& conn = Instance();
    // Clearing the table before the insert keeps it at one row; in the other order the new row
    // would be deleted too.
    conn.Execute(kDeleteConfig);
    conn.Execute(kInsertConfig, {AsFlag(bRemoved)});
}

}  // namespace Tamber
