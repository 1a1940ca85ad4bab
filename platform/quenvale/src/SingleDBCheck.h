#pragma once

#include <QString>
#include <string>

#include "DBSchema.h"
#include "peltrix/SQLite3Conn.h"

namespace Quenvale {
namespace details {

// Checks one database file against its schema: a file that is missing or holds nothing gets
// the tables, any other file must hold them with their columns in order.
class CSingleDBCheck {
public:
    CSingleDBCheck(const std::string& strPathUtf8, const DBSchema& schema);

    // False with the reason in strErrorInfo; a success leaves strErrorInfo as it was.
    bool Run(QString& strErrorInfo);

private:
    bool IsEmpty();
    // These three throw Peltrix::CSQlite3Error for what SQLite refuses, and return false
    // with strReason for what is wrong with the file's tables.
    bool CreateTables(std::string& strReason);
    bool VerifyTables(std::string& strReason);
    bool VerifyTable(const TableSchema& table, std::string& strReason);

    const std::string m_strPath;
    const DBSchema& m_schema;
    Peltrix::CSQLite3Conn m_conn;
};

}  // namespace details
}  // namespace Quenvale
