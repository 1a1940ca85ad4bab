#include "logical/DatabaseSession/UpgradeServerDBInfo.h"

#include <cstring>

#include "corvel/CodePage.h"

namespace Tamber {

namespace {

// Longer than any character of the code pages the host runs with.
const size_t kMaxCharBytes = 4;

bool IsWholeLocalText(const std::string& strText) {
    std::string strUtf8;
    return Corvel::CodePage::LocalToUtf8(strText, strUtf8);
}

}  // namespace

void UpgradeServerDBInfo::SetText(char (&szField)[kFieldSize], const std::string& strText) {
    std::memset(szField, 0, sizeof(szField));
    const std::string strCut = CutText(strText, kMaxTextBytes);
    std::memcpy(szField, strCut.data(), strCut.size());
}

std::string UpgradeServerDBInfo::CutText(const std::string& strText, size_t nMaxBytes) {
    // Texts stop at their first NUL when they go into a field.
    const std::string strTerminated(strText.c_str());
    if (strTerminated.size() <= nMaxBytes) {
        return strTerminated;
    }
    // Only the tail is cut, so the characters before the cut decode as before: a start that
    // decodes whole ends on a boundary.
    const size_t nShortest = nMaxBytes > kMaxCharBytes ? nMaxBytes - kMaxCharBytes : 0;
    for (size_t nLength = nMaxBytes; nLength > nShortest; --nLength) {
        const std::string strStart = strTerminated.substr(0, nLength);
        if (IsWholeLocalText(strStart)) {
            return strStart;
        }
    }
    return strTerminated.substr(0, nMaxBytes);
}

}  // namespace Tamber
