#pragma once

#include <string>
#include <vector>

namespace Quenvale {
namespace details {

// The tables the host knows for one of its databases, columns in the order queries read them.
struct ColumnSchema {
    enum Kind { kText, kInteger };

    std::string strName;
    Kind eKind;
    // As written into CREATE TABLE.
    std::string strDeclaredType;
};

struct TableSchema {
    std::string strName;
    std::vector<ColumnSchema> vecColumns;
};

struct DBSchema {
    std::string strName;
    std::vector<TableSchema> vecTables;
};

// The schema of the database named strDBName, or null for a name the host does not know.
const DBSchema* FindDBSchema(const std::string& strDBName);

}  // namespace details
}  // namespace Quenvale
