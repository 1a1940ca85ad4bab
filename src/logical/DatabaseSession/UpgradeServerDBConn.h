#pragma once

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

    static void QueryAllUpgradeServers(std::vector<UpgradeServerDBInfo>& vecInfo);
    static void InsertUpgradeServer(const UpgradeServerDBInfo& stInfo);
    static void UpdateUpgradeServer(const UpgradeServerDBInfo& stInfo);
    static void DeleteUpgradeServer(const std::string& strGUID);
    static void QueryLocalUpgradeServerBeRemoved(bool& bRemoved);
    static void SaveLocalUpgradeServerBeRemoved(const bool& bRemoved);

private:
    static CUpgradeServerDBConn& Instance();
    void LogTransactionError();
};

}  // namespace Tamber
