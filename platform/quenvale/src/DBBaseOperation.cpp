/*
 * Defining the virtual destructor here keeps the class's vtable in this library.
 */
#include "quenvale/DBBaseOperation.h"

namespace Quenvale {

CDBBaseOperation::~CDBBaseOperation() = default;

}  // namespace Quenvale
