/*
 * Runs SQL on one database handle. The Execute overloads go to Run, as do Begin, Commit and
 * Rollback by way of RunTransactionStatement; Run prepares, binds, steps and finalizes one
 * statement within the call. Failures travel up as CSQlite3Error, and only the transaction calls
 * turn them into false plus a stored code and message. Open has to succeed first, because building
 * a statement on a null handle throws.
 */
#include "peltrix/SQLite3Conn.h"

#include <sqlite3.h>

#include <new>

#include "SQLite3Statement.h"

namespace Peltrix {

CSQLite3Conn::CSQLite3Conn() = default;

CSQLite3Conn::~CSQLite3Conn() {
    // Every statement is finalized by the call that made it, so closing cannot be held up.
    sqlite3_close_v2(m_pDb);
}

void CSQLite3Conn::Open(const std::string& strPathUtf8, bool bCreate, const std::string& strVfs) {
    if (m_pDb) {
        throw CSQlite3Error(SQLITE_MISUSE, "the database is open already");
    }
    const int iFlags = SQLITE_OPEN_READWRITE | (bCreate ? SQLITE_OPEN_CREATE : 0);
    sqlite3* pDb = nullptr;
    const int iResult = sqlite3_open_v2(strPathUtf8.c_str(), &pDb, iFlags,
                                        strVfs.empty() ? nullptr : strVfs.c_str());
    if (iResult != SQLITE_OK) {
        const std::string strMessage = pDb ? sqlite3_errmsg(pDb) : sqlite3_errstr(iResult);
        // SQLite usually hands back a handle even when opening fails, so it is closed here. The
        // message is copied beforehand because its memory belongs to that handle.
        sqlite3_close_v2(pDb);
        throw CSQlite3Error(iResult, strMessage + ": " + strPathUtf8);
    }
    // Set only on success, so after a failed Open the object is still closed and Open may be
    // called again.
    m_pDb = pDb;
}

void CSQLite3Conn::SetBusyTimeout(int32_t iMilliseconds) {
    if (!m_pDb) {
        throw CSQlite3Error(SQLITE_MISUSE, "the database is not open");
    }
    sqlite3_busy_timeout(m_pDb, iMilliseconds);
}

bool CSQLite3Conn::Execute(const std::string& strSql) { return Run(strSql, {}, nullptr); }

bool CSQLite3Conn::Execute(const std::string& strSql, const std::vector<CSQLite3Param>& vecParams) {
    return Run(strSql, vecParams, nullptr);
}

bool CSQLite3Conn::Execute(const std::string& strSql, CSQLite3Recordset& rRecordset) {
    return Run(strSql, {}, &rRecordset);
}

bool CSQLite3Conn::Execute(const std::string& strSql, const std::vector<CSQLite3Param>& vecParams,
                           CSQLite3Recordset& rRecordset) {
    return Run(strSql, vecParams, &rRecordset);
}

bool CSQLite3Conn::Run(const std::string& strSql, const std::vector<CSQLite3Param>& vecParams,
                       CSQLite3Recordset* pRecordset) {
    // Cleared before anything can throw, so a failed query never leaves the caller with rows of an
    // earlier one.
    if (pRecordset) {
        pRecordset->Reset();
    }
    details::CSQLite3Statement statement(m_pDb, strSql);
    statement.Bind(vecParams);
    CSQLite3Recordset rows;
    // Stepping is what carries the statement out, so the loop runs to the end even when there is
    // no recordset to fill.
    while (statement.Step()) {
        if (!pRecordset) {
            continue;
        }
        CSQLite3Recordset::Row row(static_cast<size_t>(statement.GetColumnCount()));
        for (size_t i = 0; i < row.size(); ++i) {
            // Both forms are kept because the statement is gone when the caller reads: a stored
            // text '8080' yields 8080 and "8080", a NULL yields 0 and "".
            row[i].iValue = statement.GetColumnInt64(static_cast<int>(i));
            row[i].strText = statement.GetColumnText(static_cast<int>(i));
        }
        rows.AppendRow(std::move(row));
    }
    // Only a statement that ran to its end hands out rows.
    if (pRecordset) {
        *pRecordset = std::move(rows);
    }
    return true;
}

bool CSQLite3Conn::Begin() { return RunTransactionStatement("BEGIN"); }

bool CSQLite3Conn::Commit() { return RunTransactionStatement("COMMIT"); }

bool CSQLite3Conn::Rollback() {
    // Autocommit is on when no transaction is open, also after SQLite has rolled back by itself on
    // a severe error; a ROLLBACK would then fail.
    if (m_pDb && sqlite3_get_autocommit(m_pDb)) {
        m_iLastErrorCode = 0;
        m_strLastErrorMessage.clear();
        return true;
    }
    return RunTransactionStatement("ROLLBACK");
}

bool CSQLite3Conn::RunTransactionStatement(const char* pszSql) {
    try {
        Run(pszSql, {}, nullptr);
    } catch (const CSQlite3Error& error) {
        m_iLastErrorCode = error.GetErrorCode();
        m_strLastErrorMessage = error.what();
        return false;
    } catch (const std::bad_alloc&) {
        m_iLastErrorCode = SQLITE_NOMEM;
        m_strLastErrorMessage = "out of memory";
        return false;
    }
    m_iLastErrorCode = 0;
    m_strLastErrorMessage.clear();
    return true;
}

}  // namespace Peltrix
