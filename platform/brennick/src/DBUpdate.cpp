/*
 * Copies rows between two SQLite files over one connection, with the target opened as main and the
 * source attached beside it under a second schema name. ImportData checks the paths, SharedTables
 * pairs up tables and columns, and Copy then runs for each pair inside a single transaction. SQL
 * errors in the helpers travel up as exceptions, which ImportData turns into the stored message
 * and a false result.
 */
#include "brennick/DBUpdate.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "peltrix/SQLite3Conn.h"

namespace Brennick {

namespace {

constexpr const char* kSourceSchema = "brennick_source";

// Identifiers cannot be bound as parameters, so they go into the SQL quoted, with inner quotes
// doubled: a"b becomes "a""b".
std::string Quoted(const std::string& strIdentifier) {
    std::string strQuoted = "\"";
    for (const char c : strIdentifier) {
        strQuoted += c;
        if (c == '"') {
            strQuoted += '"';
        }
    }
    return strQuoted + "\"";
}

std::string Lower(std::string strText) {
    std::transform(strText.begin(), strText.end(), strText.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return strText;
}

std::vector<std::string> ReadColumn(Peltrix::CSQLite3Conn& conn, const std::string& strSql,
                                    const std::vector<Peltrix::CSQLite3Param>& vecParams) {
    std::vector<std::string> vecValues;
    Peltrix::CSQLite3Recordset rs;
    conn.Execute(strSql, vecParams, rs);
    for (; !rs.IsEOF(); rs.Next()) {
        vecValues.push_back(rs.GetString(0));
    }
    return vecValues;
}

std::vector<std::string> Columns(Peltrix::CSQLite3Conn& conn, const std::string& strSchema,
                                 const std::string& strTable) {
    return ReadColumn(conn, "SELECT name FROM pragma_table_info(?, ?) ORDER BY cid", {strTable, strSchema});
}

// One table to copy: its name in the target and the columns both files have.
struct TableCopy {
    std::string strTable;
    std::string strSourceTable;
    std::vector<std::string> vecColumns;
};

std::vector<TableCopy> SharedTables(Peltrix::CSQLite3Conn& conn) {
    // The underscore is escaped because LIKE would otherwise take it for any character and also
    // hide a table named sqliteX. SQLite's own tables, such as sqlite_sequence, are left out.
    const std::string strTablesSql = "SELECT name FROM %s.sqlite_master WHERE type = 'table' "
                                     "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name";
    auto tables = [&](const std::string& strSchema) {
        std::string strSql = strTablesSql;
        strSql.replace(strSql.find("%s"), 2, strSchema);
        return ReadColumn(conn, strSql, {});
    };
    const std::vector<std::string> vecSourceTables = tables(kSourceSchema);

    std::vector<TableCopy> vecCopies;
    for (const std::string& strTable : tables("main")) {
        // SQLite's names are case-insensitive.
        const auto itSource = std::find_if(vecSourceTables.begin(), vecSourceTables.end(),
                                           [&](const std::string& s) { return Lower(s) == Lower(strTable); });
        // A target table without a counterpart in the source keeps its rows.
        if (itSource == vecSourceTables.end()) {
            continue;
        }
        TableCopy copy{strTable, *itSource, {}};
        std::vector<std::string> vecSourceColumns = Columns(conn, kSourceSchema, *itSource);
        for (std::string& strColumn : vecSourceColumns) {
            strColumn = Lower(strColumn);
        }
        // The target's spelling and order are kept. With target columns id, Name, extra and source
        // columns NAME, ID the result is id, Name; extra then gets its default in every copied
        // row.
        for (const std::string& strColumn : Columns(conn, "main", strTable)) {
            if (std::find(vecSourceColumns.begin(), vecSourceColumns.end(), Lower(strColumn)) !=
                vecSourceColumns.end()) {
                copy.vecColumns.push_back(strColumn);
            }
        }
        // Without a shared column the table must be skipped, as Copy would empty it and then build
        // an INSERT with no columns.
        if (!copy.vecColumns.empty()) {
            vecCopies.push_back(copy);
        }
    }
    return vecCopies;
}

// Runs inside the caller's transaction, since the target's rows are deleted before the new ones
// arrive. The same column list serves INSERT and SELECT, so values are matched by name, whatever
// the column order in either file.
void Copy(Peltrix::CSQLite3Conn& conn, const TableCopy& copy) {
    std::string strColumns;
    for (const std::string& strColumn : copy.vecColumns) {
        strColumns += (strColumns.empty() ? "" : ", ") + Quoted(strColumn);
    }
    conn.Execute("DELETE FROM main." + Quoted(copy.strTable));
    conn.Execute("INSERT INTO main." + Quoted(copy.strTable) + " (" + strColumns + ") SELECT " + strColumns +
                 " FROM " + kSourceSchema + "." + Quoted(copy.strSourceTable));
}

// Begin and Commit report failure by returning false, so the reason is read from the connection.
std::string TransactionFailure(const char* pszWhat, const Peltrix::CSQLite3Conn& conn) {
    return std::string(pszWhat) + ": " + conn.GetLastErrorMessage() + " (SQLite error " +
           std::to_string(conn.GetLastErrorCode()) + ")";
}

}  // namespace

CDBUpdate::CDBUpdate() = default;

CDBUpdate::~CDBUpdate() = default;

bool CDBUpdate::ImportData(const std::string& strSourcePath, const std::string& strTargetPath) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Attaching a missing file would create it.
    if (!fs::is_regular_file(fs::u8path(strSourcePath), error)) {
        m_strLastErrorMsg = "import source " + strSourcePath + " does not exist";
        return false;
    }
    // Replacing a file's rows by its own would empty its tables.
    if (fs::equivalent(fs::u8path(strSourcePath), fs::u8path(strTargetPath), error)) {
        // The comparison is of the files themselves, so a link or another spelling of the path is
        // caught too.
        m_strLastErrorMsg = "import source and target are the same file: " + strSourcePath;
        return false;
    }

    Peltrix::CSQLite3Conn conn;
    try {
        conn.Open(strTargetPath, false, "");
        // The path is bound, so quotes in it do no harm.
        conn.Execute(std::string("ATTACH DATABASE ? AS ") + kSourceSchema, {strSourcePath});
        const std::vector<TableCopy> vecCopies = SharedTables(conn);
        if (vecCopies.empty()) {
            m_strLastErrorMsg = strSourcePath + " holds none of the tables of " + strTargetPath;
            return false;
        }
        if (!conn.Begin()) {
            m_strLastErrorMsg = TransactionFailure("cannot begin the import", conn);
            return false;
        }
        try {
            for (const TableCopy& copy : vecCopies) {
                Copy(conn, copy);
            }
        } catch (const Peltrix::CSQlite3Error&) {
            // Brings back the rows deleted so far, then lets the outer handler write the message.
            conn.Rollback();
            throw;
        }
        if (!conn.Commit()) {
            // The message is built before Rollback, which may replace the connection's last error.
            m_strLastErrorMsg = TransactionFailure("cannot store the imported rows", conn);
            conn.Rollback();
            return false;
        }
    } catch (const Peltrix::CSQlite3Error& e) {
        m_strLastErrorMsg = "import of " + strSourcePath + " into " + strTargetPath + " failed: " + e.what() +
                            " (SQLite error " + std::to_string(e.GetErrorCode()) + ")";
        return false;
    }
    return true;
}

// A successful import does not clear the text, so it is meaningful only after ImportData returned
// false.
std::string CDBUpdate::GetLastErrorMsg() const { return m_strLastErrorMsg; }

}  // namespace Brennick
