#include "peltrix/SQlite3Error.h"

namespace Peltrix {

CSQlite3Error::CSQlite3Error(int32_t iErrorCode, const std::string& strMessage)
    : std::runtime_error(strMessage), m_iErrorCode(iErrorCode) {}

// Out of line, so that the type information lives in this library only.
CSQlite3Error::~CSQlite3Error() = default;

}  // namespace Peltrix
