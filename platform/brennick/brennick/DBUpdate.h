#pragma once

#include <string>

#include "brennick/BrennickExport.h"

namespace Brennick {

// Imports the data of one database file into another. Made for one import at a time.
class BRENNICK_API CDBUpdate {
public:
    CDBUpdate();
    ~CDBUpdate();
    CDBUpdate(const CDBUpdate&) = delete;
    CDBUpdate& operator=(const CDBUpdate&) = delete;

    // Paths in UTF-8. For every table of the target that the source has too, the source's rows
    // replace the target's, in the columns both have; all tables or none. Both files must
    // exist, be databases and be two different files, and share at least one table. False
    // on failure, with the reason in GetLastErrorMsg.
    bool ImportData(const std::string& strSourcePath, const std::string& strTargetPath);

    // The reason of the last failed import (UTF-8); empty before one.
    std::string GetLastErrorMsg() const;

private:
    std::string m_strLastErrorMsg;
};

}  // namespace Brennick
