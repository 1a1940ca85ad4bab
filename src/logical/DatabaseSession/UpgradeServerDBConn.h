#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "logical/DatabaseSession/UpgradeServerDBInfo.h"
#include "peltrix/SQLite3Conn.h"
#include "peltrix/SQLite3Param.h"
#include "peltrix/SQLite3Recordset.h"

namespace Tamber {

// The one connection to the plug-in's database file (Corvel::CSingleton), opened by the first
// database operation of the process. Every wrapper error is caught here, logged at Fatal and
// turned into a false result; every value reaches SQLite as a bound parameter.
// No lock of its own: statements run on the initialising thread and the GUI thread, never at
// the same time.
class CUpgradeServerDBConn : public Peltrix::CSQLite3Conn {
public:
    // How long a statement waits for a lock that another process holds on the file before it
    // fails (SQLite's busy timeout, set where the file is opened). Another process's write
    // takes milliseconds, so a lock held that briefly is waited out instead of failing the
    // plug-in's start or an add; a statement on the GUI thread still gives up within a few
    // seconds when the file stays locked.
    static constexpr int32_t kBusyTimeoutMs = 3000;

    CUpgradeServerDBConn();
    ~CUpgradeServerDBConn() override;

    bool Execute(const std::string& strSql);
    bool Execute(const std::string& strSql, Peltrix::CSQLite3Recordset& rRecordset);
    bool Execute(const std::string& strSql, const std::vector<Peltrix::CSQLite3Param>& vecParams);
    bool Execute(const std::string& strSql, const std::vector<Peltrix::CSQLite3Param>& vecParams,
                 Peltrix::CSQLite3Recordset& rRecordset);

    static bool BeginTransaction();
    // A commit that fails is logged and rolled back, so that the connection never stays
    // inside a transaction. False when the transaction was not committed.
    static bool CommitTransaction();
    // Ends the transaction without storing it; a failure is logged.
    static void RollbackTransaction();

    // The rows that can be servers; a row without a GUID or with a port outside 0 to 65535 is
    // left out with an Error and stays in the file. nRows counts every row read, left out or
    // not. False, with no rows, when the query failed (it is logged): the table's content is
    // then unknown, not empty.
    static bool QueryAllUpgradeServers(std::vector<UpgradeServerDBInfo>& vecInfo, size_t& nRows);
    // False when the statement failed (it is logged).
    static bool InsertUpgradeServer(const UpgradeServerDBInfo& stInfo);
    static bool UpdateUpgradeServer(const UpgradeServerDBInfo& stInfo);
    static void DeleteUpgradeServer(const std::string& strGUID);
    // The stored flag, false without a row. False, with the flag false, when the query failed
    // (it is logged).
    static bool QueryLocalUpgradeServerBeRemoved(bool& bRemoved);
    static void SaveLocalUpgradeServerBeRemoved(const bool& bRemoved);

private:
    static CUpgradeServerDBConn& Instance();
    void LogTransactionError();
};

}  // namespace Tamber
