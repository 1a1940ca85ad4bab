#pragma once

#include <string>

#include "corvel/CorvelExport.h"

namespace Corvel {
namespace CodePage {

// The "local code page" of narrow texts: an iconv encoding name, "UTF-8" by default.
CORVEL_API void SetLocalCodePage(const std::string& strName);
CORVEL_API std::string GetLocalCodePage();

// Strict conversions between the local code page and UTF-8, for callers that must know whether
// a text converts whole. False (and an empty result) when the input is not valid in its
// encoding or has no form in the other.
CORVEL_API bool LocalToUtf8(const std::string& strLocal, std::string& strUtf8);
CORVEL_API bool Utf8ToLocal(const std::string& strUtf8, std::string& strLocal);

// Conversions that never lose a text to one bad character, as the host platform's converters
// do not: a character with no form in the target becomes one replacement, and so does each
// input byte that starts no character (the conversion goes on at the next byte). The
// replacement is U+FFFD when the target is UTF-8 and '?' in any other code page. False (and
// an empty result) only when the converter does not know the local code page.
CORVEL_API bool LocalToUtf8Replacing(const std::string& strLocal, std::string& strUtf8);
CORVEL_API bool Utf8ToLocalReplacing(const std::string& strUtf8, std::string& strLocal);

}  // namespace CodePage
}  // namespace Corvel
