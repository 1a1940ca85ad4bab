#pragma once

#include "quenvale/QuenvaleExport.h"

namespace Quenvale {

// A database operation of the host, run once with Exec.
class QUENVALE_API CDBBaseOperation {
public:
    enum Result { kSuccess = 0, kFailure = 1 };

    CDBBaseOperation() = default;
    virtual ~CDBBaseOperation();
    CDBBaseOperation(const CDBBaseOperation&) = delete;
    CDBBaseOperation& operator=(const CDBBaseOperation&) = delete;

    // kSuccess (0) on success.
    virtual int Exec() = 0;
};

}  // namespace Quenvale
