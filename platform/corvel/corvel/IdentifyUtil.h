#pragma once

#include <cstddef>
#include <string>

#include "corvel/CorvelExport.h"

namespace Corvel {
namespace IdentifyUtil {

// Writes the message token of the data: lower-case hexadecimal SHA-256 (of no bytes for
// null data with length 0). Returns 0 on success.
CORVEL_API unsigned int GetTokenValue(const void* pData, size_t nLength, std::string& strToken);

}  // namespace IdentifyUtil
}  // namespace Corvel
