#pragma once

#include <QString>
#include <string>

#include "quenvale/QuenvaleExport.h"

namespace Quenvale {

// The second base of a plug-in's check implementation: the host's check of one database,
// and the import that the plug-in supplies.
class QUENVALE_API CDBCheckImplHelper {
public:
    virtual bool ImportData(QString& strErrorInfo, const std::string& strFirst,
                            const std::string& strSecond) = 0;

protected:
    CDBCheckImplHelper() = default;
    // Not deleted through this base: the check operation deletes through CBaseDBCheckImpl.
    ~CDBCheckImplHelper() = default;

    // Checks the database file strDBName in the executable's directory against the tables
    // the host knows for that name: creates them in a file that is missing or empty, verifies
    // them (names, order and kind of every column) in one that holds anything. On failure
    // leaves the reason in strErrorInfo and returns false; a success leaves it untouched.
    bool CheckSingleDBExisted(QString& strErrorInfo, const std::string& strDBName) const;
};

}  // namespace Quenvale
