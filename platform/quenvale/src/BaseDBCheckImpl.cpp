/*
 * The destructor is defined out of line, so the vtable is emitted here.
 */
#include "quenvale/BaseDBCheckImpl.h"

namespace Quenvale {

CBaseDBCheckImpl::~CBaseDBCheckImpl() = default;

}  // namespace Quenvale
