/*
 * Wraps one SQLite statement from preparation to finalization. The constructor accepts a text only
 * if it holds a single statement, then Bind supplies the values, and Step is called until it
 * returns false, with the column getters reading the current row in between. SQLite failures go
 * through ThrowLastError, which takes the message from the connection.
 */
#include "SQLite3Statement.h"

#include <climits>

#include "peltrix/SQlite3Error.h"

namespace Peltrix {
namespace details {

CSQLite3Statement::CSQLite3Statement(sqlite3* pDb, const std::string& strSql) : m_pDb(pDb) {
    if (!m_pDb) {
        throw CSQlite3Error(SQLITE_MISUSE, "the database is not open");
    }
    // The length is passed to SQLite as an int; a larger size could turn negative, which SQLite
    // takes as "read up to the first zero byte".
    if (strSql.size() > static_cast<size_t>(INT_MAX)) {
        throw CSQlite3Error(SQLITE_TOOBIG, "statement text too long");
    }
    const char* pszEnd = strSql.data() + strSql.size();
    const char* pszTail = nullptr;
    const int iResult = sqlite3_prepare_v2(m_pDb, strSql.data(), static_cast<int>(strSql.size()),
                                           &m_pStmt, &pszTail);
    if (iResult != SQLITE_OK) {
        ThrowLastError(iResult);
    }
    // An empty text or a lone comment prepares without an error but yields no statement.
    if (!m_pStmt) {
        throw CSQlite3Error(SQLITE_MISUSE, "the text holds no statement");
    }
    RefuseFurtherStatements(pszTail, pszEnd);
}

CSQLite3Statement::~CSQLite3Statement() { sqlite3_finalize(m_pStmt); }

// A second statement in one text is refused before anything runs: every value must reach
// SQLite as a bound parameter of its one statement, never as more SQL.
void CSQLite3Statement::RefuseFurtherStatements(const char* pszTail, const char* pszEnd) {
    // After "SELECT 1; SELECT 2" the rest prepares to a statement and is refused; after "SELECT 1;
    // " it yields none and the loop ends.
    while (pszTail && pszTail < pszEnd) {
        sqlite3_stmt* pNext = nullptr;
        const char* pszNextTail = nullptr;
        const int iResult = sqlite3_prepare_v2(m_pDb, pszTail, static_cast<int>(pszEnd - pszTail),
                                               &pNext, &pszNextTail);
        // A rest that does not prepare counts as further text too, and a tail that did not advance
        // is refused so that the loop cannot run forever.
        const bool bFurther = pNext != nullptr || iResult != SQLITE_OK || pszNextTail <= pszTail;
        sqlite3_finalize(pNext);
        if (bFurther) {
            // This runs inside the constructor, and a constructor that throws gets no destructor
            // call, so the first statement must be finalized here.
            sqlite3_finalize(m_pStmt);
            m_pStmt = nullptr;
            throw CSQlite3Error(SQLITE_MISUSE, "more than one statement in one text");
        }
        pszTail = pszNextTail;
    }
}

void CSQLite3Statement::Bind(const std::vector<CSQLite3Param>& vecParams) {
    const int iExpected = sqlite3_bind_parameter_count(m_pStmt);
    if (static_cast<size_t>(iExpected) != vecParams.size()) {
        throw CSQlite3Error(SQLITE_RANGE, "the statement takes " + std::to_string(iExpected) +
                                              " values, " + std::to_string(vecParams.size()) +
                                              " given");
    }
    // SQLite numbers placeholders from 1, so vecParams[0] goes to index 1.
    for (int i = 0; i < iExpected; ++i) {
        const CSQLite3Param& param = vecParams[static_cast<size_t>(i)];
        int iResult = SQLITE_OK;
        if (param.GetKind() == CSQLite3Param::kText) {
            const std::string& strText = param.GetText();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the values need not outlive Bind.
            // The explicit length keeps zero bytes inside the text.
            iResult = sqlite3_bind_text64(m_pStmt, i + 1, strText.data(), strText.size(),
                                          SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            iResult = sqlite3_bind_int64(m_pStmt, i + 1, param.GetInteger());
        }
        if (iResult != SQLITE_OK) {
            ThrowLastError(iResult);
        }
    }
}

bool CSQLite3Statement::Step() {
    const int iResult = sqlite3_step(m_pStmt);
    if (iResult == SQLITE_ROW) {
        return true;
    }
    if (iResult == SQLITE_DONE) {
        return false;
    }
    ThrowLastError(iResult);
}

int CSQLite3Statement::GetColumnCount() const { return sqlite3_column_count(m_pStmt); }

int64_t CSQLite3Statement::GetColumnInt64(int iColumn) const {
    return sqlite3_column_int64(m_pStmt, iColumn);
}

std::string CSQLite3Statement::GetColumnText(int iColumn) const {
    // The text is fetched before its length, so that the byte count is that of the UTF-8 form. The
    // pointer lasts only until the next step or finalize, hence the copy.
    const unsigned char* pText = sqlite3_column_text(m_pStmt, iColumn);
    if (!pText) {
        return std::string();
    }
    const int iBytes = sqlite3_column_bytes(m_pStmt, iColumn);
    return std::string(reinterpret_cast<const char*>(pText), static_cast<size_t>(iBytes));
}

// Call this directly after the failing call, since another call on the same connection may replace
// the message.
void CSQLite3Statement::ThrowLastError(int iResult) const {
    throw CSQlite3Error(iResult, sqlite3_errmsg(m_pDb));
}

}  // namespace details
}  // namespace Peltrix
