#pragma once

#include <memory>

#include "quenvale/BaseDBCheckImpl.h"
#include "quenvale/DBBaseOperation.h"
#include "quenvale/QuenvaleExport.h"

namespace Quenvale {

// Runs a plug-in's database check. Owns the check implementation it is given, which lives
// until the operation is destroyed, so that its reason can be read after a failed Exec.
class QUENVALE_API CDBCheckOperation : public CDBBaseOperation {
public:
    explicit CDBCheckOperation(CBaseDBCheckImpl* pCheckImpl);
    ~CDBCheckOperation() override;

    // kSuccess when the implementation's CheckDB passes; kFailure otherwise or without one.
    int Exec() override;

private:
    std::unique_ptr<CBaseDBCheckImpl> m_pCheckImpl;
};

}  // namespace Quenvale
