#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "peltrix/PeltrixExport.h"
#include "peltrix/SQLite3Param.h"
#include "peltrix/SQLite3Recordset.h"
#include "peltrix/SQlite3Error.h"

struct sqlite3;

namespace Peltrix {

// One connection to a SQLite database file. Each Execute prepares and runs exactly one
// statement; values reach it as bound parameters of its "?" placeholders, never as text put
// into the statement. Used by one thread at a time.
class PELTRIX_API CSQLite3Conn {
public:
    // Not open until Open succeeds.
    CSQLite3Conn();
    virtual ~CSQLite3Conn();
    CSQLite3Conn(const CSQLite3Conn&) = delete;
    CSQLite3Conn& operator=(const CSQLite3Conn&) = delete;

    // Opens the file at strPathUtf8, creating it when missing if bCreate; strVfs names the
    // SQLite VFS, empty for the default one. Throws CSQlite3Error on failure and when the
    // connection is open already. A file that is no database fails at its first statement.
    void Open(const std::string& strPathUtf8, bool bCreate, const std::string& strVfs);

    // How long a statement waits for a lock that another connection holds before it fails
    // with SQLITE_BUSY; 0, as after Open, fails at once. Throws CSQlite3Error when the
    // connection is not open.
    void SetBusyTimeout(int32_t iMilliseconds);

    // Run one statement to its end; a query's rows go to rRecordset, which starts over at each
    // call (and stays empty after a failure). True once it has run. Every failure throws
    // CSQlite3Error: SQLite's own, a text with no statement or more than one, a number of
    // values that differs from the placeholders, a connection that is not open.
    bool Execute(const std::string& strSql);
    bool Execute(const std::string& strSql, const std::vector<CSQLite3Param>& vecParams);
    bool Execute(const std::string& strSql, CSQLite3Recordset& rRecordset);
    bool Execute(const std::string& strSql, const std::vector<CSQLite3Param>& vecParams,
                 CSQLite3Recordset& rRecordset);

    // Transactions never throw: false on failure, with the reason in GetLastErrorCode and
    // GetLastErrorMessage. A failed Commit may leave the transaction open; Rollback ends it.
    bool Begin();
    bool Commit();
    // True when no transaction is open afterwards, also when none was.
    bool Rollback();

    // The failure of the last Begin, Commit or Rollback; 0 and "" after one that succeeded.
    int32_t GetLastErrorCode() const { return m_iLastErrorCode; }
    const std::string& GetLastErrorMessage() const { return m_strLastErrorMessage; }

private:
    bool Run(const std::string& strSql, const std::vector<CSQLite3Param>& vecParams,
             CSQLite3Recordset* pRecordset);
    bool RunTransactionStatement(const char* pszSql);

    sqlite3* m_pDb = nullptr;
    int32_t m_iLastErrorCode = 0;
    std::string m_strLastErrorMessage;
};

}  // namespace Peltrix
