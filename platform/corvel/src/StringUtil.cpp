/*
 * Replaces each occurrence of a text in one pass from left to right, leaving the source unchanged.
 */
#include "corvel/StringUtil.h"

namespace Corvel {
namespace StringUtil {

std::string StringReplace(const std::string& strSource, const std::string& strFind,
                          const std::string& strReplace) {
    // An empty text is found at every position without moving nFrom on, so the loop would not end.
    if (strFind.empty()) {
        return strSource;
    }
    std::string strResult;
    strResult.reserve(strSource.size());
    std::string::size_type nFrom = 0;
    for (;;) {
        const std::string::size_type nAt = strSource.find(strFind, nFrom);
        if (nAt == std::string::npos) {
            break;
        }
        strResult.append(strSource, nFrom, nAt - nFrom);
        strResult += strReplace;
        // Continues behind the match, so matches do not overlap: "aaa" with "aa" replaced by "b"
        // gives "ba".
        nFrom = nAt + strFind.size();
    }
    strResult.append(strSource, nFrom, std::string::npos);
    return strResult;
}

}  // namespace StringUtil
}  // namespace Corvel
