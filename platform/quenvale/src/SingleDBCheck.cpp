/*
 * Opens one database file and either creates the schema's tables in it or compares the existing
 * ones with the schema. Run drives it all: IsEmpty decides between CreateTables and VerifyTables,
 * and the latter calls VerifyTable for one table after another. Failures arrive in two ways, as a
 * reason string with a false result or as a SQLite exception, and Run merges both into one message
 * naming the database and its path.
 */
#include "SingleDBCheck.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace Quenvale {
namespace details {

namespace {

std::string SQLiteFailure(int32_t iCode, const std::string& strMessage) {
    return strMessage + " (SQLite error " + std::to_string(iCode) + ")";
}

std::string ToUpper(std::string strText) {
    std::transform(strText.begin(), strText.end(), strText.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return strText;
}

// SQLite's rules for the affinity of a declared column type; anything but an integer or a
// text affinity is no column of ours.
bool HasKind(const std::string& strDeclaredType, ColumnSchema::Kind eKind) {
    const std::string strType = ToUpper(strDeclaredType);
    const auto contains = [&strType](const char* pszPart) {
        return strType.find(pszPart) != std::string::npos;
    };
    // INT has to be tested first, as in SQLite: BIGINT is an integer, VARCHAR(64) a text, and
    // CHARINT an integer although it contains CHAR.
    if (contains("INT")) {
        return eKind == ColumnSchema::kInteger;
    }
    return eKind == ColumnSchema::kText && (contains("CHAR") || contains("CLOB") || contains("TEXT"));
}

// Names and types go in unquoted, so the schema must hold plain SQL identifiers. A table T with ID
// INTEGER and NAME TEXT gives "CREATE TABLE T (ID INTEGER, NAME TEXT)".
std::string CreateStatement(const TableSchema& table) {
    std::string strSql = "CREATE TABLE " + table.strName + " (";
    for (size_t i = 0; i < table.vecColumns.size(); ++i) {
        const ColumnSchema& column = table.vecColumns[i];
        strSql += (i ? ", " : "") + column.strName + " " + column.strDeclaredType;
    }
    return strSql + ")";
}

}  // namespace

// The path is copied but the schema is kept by reference, so the caller's DBSchema must outlive
// this object.
CSingleDBCheck::CSingleDBCheck(const std::string& strPathUtf8, const DBSchema& schema)
    : m_strPath(strPathUtf8), m_schema(schema) {}

bool CSingleDBCheck::Run(QString& strErrorInfo) {
    std::string strReason;
    try {
        m_conn.Open(m_strPath, true, "");
        const bool bPassed = IsEmpty() ? CreateTables(strReason) : VerifyTables(strReason);
        if (bPassed) {
            return true;
        }
    } catch (const Peltrix::CSQlite3Error& error) {
        strReason = SQLiteFailure(error.GetErrorCode(), error.what());
    }
    strErrorInfo = QString::fromStdString("database " + m_schema.strName + " (" + m_strPath +
                                          "): " + strReason);
    return false;
}

// A file just created, or one left empty by a creation that did not finish, holds no object.
bool CSingleDBCheck::IsEmpty() {
    Peltrix::CSQLite3Recordset rs;
    m_conn.Execute("SELECT count(*) FROM sqlite_master", rs);
    // Views, indexes and triggers count too, so a file holding only a view goes to VerifyTables.
    return rs.GetInt(0) == 0;
}

// All tables or none: a half-made file would fail every later check.
bool CSingleDBCheck::CreateTables(std::string& strReason) {
    if (!m_conn.Begin()) {
        strReason = SQLiteFailure(m_conn.GetLastErrorCode(), m_conn.GetLastErrorMessage());
        return false;
    }
    try {
        for (const TableSchema& table : m_schema.vecTables) {
            m_conn.Execute(CreateStatement(table));
        }
    } catch (const Peltrix::CSQlite3Error&) {
        // The rollback removes the tables made so far; the rethrown exception reaches Run, which
        // words the message.
        m_conn.Rollback();
        throw;
    }
    if (!m_conn.Commit()) {
        // The error is read before Rollback, since a further statement on the connection can
        // replace it.
        strReason = "cannot store the new tables: " +
                    SQLiteFailure(m_conn.GetLastErrorCode(), m_conn.GetLastErrorMessage());
        m_conn.Rollback();
        return false;
    }
    return true;
}

// Stops at the first table that differs. Tables in the file that the schema does not name are
// ignored.
bool CSingleDBCheck::VerifyTables(std::string& strReason) {
    for (const TableSchema& table : m_schema.vecTables) {
        if (!VerifyTable(table, strReason)) {
            return false;
        }
    }
    return true;
}

bool CSingleDBCheck::VerifyTable(const TableSchema& table, std::string& strReason) {
    Peltrix::CSQLite3Recordset rs;
    // NOCASE matches SQLite's own handling of table names, so a different spelling of the case is
    // accepted.
    m_conn.Execute("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                   {table.strName}, rs);
    if (rs.GetInt(0) == 0) {
        strReason = "table " + table.strName + " is missing";
        return false;
    }

    std::vector<std::pair<std::string, std::string>> vecFound;
    m_conn.Execute("SELECT name, type FROM pragma_table_info(?) ORDER BY cid", {table.strName}, rs);
    for (; !rs.IsEOF(); rs.Next()) {
        vecFound.emplace_back(rs.GetString(0), rs.GetString(1));
    }

    // Columns are compared by position, so the same columns in another order fail. With unequal
    // counts the loop never starts, which keeps the index inside both vectors.
    bool bMatches = vecFound.size() == table.vecColumns.size();
    for (size_t i = 0; bMatches && i < vecFound.size(); ++i) {
        const ColumnSchema& column = table.vecColumns[i];
        bMatches = ToUpper(vecFound[i].first) == ToUpper(column.strName) &&
                   HasKind(vecFound[i].second, column.eKind);
    }
    if (bMatches) {
        return true;
    }

    std::string strFound;
    for (const auto& column : vecFound) {
        // A column declared without a type is listed by its name alone.
        strFound += (strFound.empty() ? "" : ", ") + column.first +
                    (column.second.empty() ? "" : " " + column.second);
    }
    std::string strExpected;
    for (const ColumnSchema& column : table.vecColumns) {
        strExpected += (strExpected.empty() ? "" : ", ") + column.strName + " " + column.strDeclaredType;
    }
    strReason = "table " + table.strName + " has the columns (" + strFound + "), expected (" +
                strExpected + ")";
    return false;
}

}  // namespace details
}  // namespace Quenvale
