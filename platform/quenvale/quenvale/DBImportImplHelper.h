#pragma once

#include <QString>
#include <string>

#include "quenvale/QuenvaleExport.h"

namespace Quenvale {

// The base of a plug-in's database import: the host's import of one database file.
class QUENVALE_API CDBImportImplHelper {
protected:
    CDBImportImplHelper() = default;
    // Not deleted through this base.
    ~CDBImportImplHelper() = default;

    // Imports the database file at strPath, kept by an earlier installation, into the
    // database strDBName in the executable's directory: the rows of every table the two share
    // replace the current ones, all or nothing. On failure leaves the reason in strErrorInfo
    // and returns false; a success leaves it untouched.
    bool ImportSingleDB2x(QString& strErrorInfo, const QString& strPath, const std::string& strDBName) const;
};

}  // namespace Quenvale
