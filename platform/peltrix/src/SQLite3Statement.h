#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "peltrix/SQLite3Param.h"

namespace Peltrix {
namespace details {

// One prepared statement, finalized when it goes out of scope, so that no call leaves a
// statement open on its connection (an open statement would hold back a commit or rollback).
class CSQLite3Statement {
public:
    // Throws CSQlite3Error when the text does not prepare, holds no statement, or holds
    // anything but blanks, comments and semicolons after its first statement.
    CSQLite3Statement(sqlite3* pDb, const std::string& strSql);
    ~CSQLite3Statement();
    CSQLite3Statement(const CSQLite3Statement&) = delete;
    CSQLite3Statement& operator=(const CSQLite3Statement&) = delete;

    // Throws unless there is exactly one value per placeholder.
    void Bind(const std::vector<CSQLite3Param>& vecParams);
    // True with a row to read, false once the statement is done; throws on failure.
    bool Step();

    int GetColumnCount() const;
    int64_t GetColumnInt64(int iColumn) const;
    std::string GetColumnText(int iColumn) const;

private:
    void RefuseFurtherStatements(const char* pszTail, const char* pszEnd);
    [[noreturn]] void ThrowLastError(int iResult) const;

    sqlite3* m_pDb;
    sqlite3_stmt* m_pStmt = nullptr;
};

}  // namespace details
}  // namespace Peltrix
