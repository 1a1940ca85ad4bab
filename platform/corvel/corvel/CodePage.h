#pragma once

#include <string>

#include "corvel/CorvelExport.h"

namespace Corvel {
namespace CodePage {

// The "local code page" of narrow texts: an iconv encoding name, "UTF-8" by default.
CORVEL_API void SetLocalCodePage(const std::string& strName);
CORVEL_API std::string GetLocalCodePage();

// Conversions between the local code page and UTF-8. False (and an empty result) when the
// input is not valid in its encoding or has no form in the other.
CORVEL_API bool LocalToUtf8(const std::string& strLocal, std::string& strUtf8);
CORVEL_API bool Utf8ToLocal(const std::string& strUtf8, std::string& strLocal);

}  // namespace CodePage
}  // namespace Corvel
