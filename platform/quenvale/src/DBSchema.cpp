#include "DBSchema.h"

namespace Quenvale {
namespace details {

namespace {

// SQLite keeps no length limit; the plug-in cuts these texts to 64 bytes before it stores them.
ColumnSchema TextColumn(const char* pszName) {
    return {pszName, ColumnSchema::kText, "VARCHAR(64)"};
}

ColumnSchema IntegerColumn(const char* pszName) {
    return {pszName, ColumnSchema::kInteger, "INTEGER"};
}

const std::vector<DBSchema>& KnownSchemas() {
    static const std::vector<DBSchema> vecSchemas = {
        {"UpgradeServer",
         {{"UpgradeServer",
           {TextColumn("GUID"), TextColumn("Name"), TextColumn("LoginAddress"),
            IntegerColumn("LoginPort"), IntegerColumn("AutoAdded")}},
          {"Config", {IntegerColumn("LocalUpgradeServerBeRemoved")}}}},
    };
    return vecSchemas;
}

}  // namespace

const DBSchema* FindDBSchema(const std::string& strDBName) {
    for (const DBSchema& schema : KnownSchemas()) {
        if (schema.strName == strDBName) {
            return &schema;
        }
    }
    return nullptr;
}

}  // namespace details
}  // namespace Quenvale
