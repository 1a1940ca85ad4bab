#pragma once

#include <string>

#include "corvel/CorvelExport.h"

namespace Corvel {
namespace StringUtil {

// A new text with every occurrence of strFind replaced; an empty strFind replaces nothing.
CORVEL_API std::string StringReplace(const std::string& strSource, const std::string& strFind,
                                     const std::string& strReplace);

}  // namespace StringUtil
}  // namespace Corvel
