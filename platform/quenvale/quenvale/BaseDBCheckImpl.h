#pragma once

#include <QString>

#include "quenvale/QuenvaleExport.h"

namespace Quenvale {

// What a plug-in hands to CDBCheckOperation: the check of its databases and the reason of a
// failed one.
class QUENVALE_API CBaseDBCheckImpl {
public:
    virtual ~CBaseDBCheckImpl();

    virtual bool CheckDB() = 0;
    virtual QString GetErrorInfo() = 0;
};

}  // namespace Quenvale
