#pragma once

#include <string>

#include "corvel/CorvelExport.h"

namespace Corvel {
namespace GuidUtil {

// A random (version 4) GUID from a cryptographic generator: 36 upper-case characters,
// 8-4-4-4-12.
CORVEL_API std::string CreateGuid();

}  // namespace GuidUtil
}  // namespace Corvel
