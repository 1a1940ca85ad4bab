#include "logical/NetworkComm/WebSocket/CredentialMask.h"

#include <algorithm>
#include <string_view>

namespace Tamber {
namespace details {
namespace {

constexpr size_t kMaxLoggedBytes = 4096;
constexpr std::string_view kHidden = "***";
constexpr std::string_view kSecretElements[] = {"UserName", "Pwd", "DataRandomKey"};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the element name, without a namespace prefix, is one whose contents are hidden.
bool IsSecret(std::string_view strName) {
    const size_t nColon = strName.rfind(':');
    const std::string_view strLocal = nColon == std::string_view::npos ? strName : strName.substr(nColon + 1);
    return std::find(std::begin(kSecretElements), std::end(kSecretElements), strLocal) != std::end(kSecretElements);
}

// The position of the '>' that ends the start tag whose attributes begin at nFrom, with
// quoted values skipped; npos when the text ends first.
size_t EndOfTag(std::string_view strText, size_t nFrom) {
    char cQuote = 0;
    for (size_t i = nFrom; i < strText.size(); ++i) {
        const char c = strText[i];
        if (cQuote != 0) {
            if (c == cQuote) cQuote = 0;
        } else if (c == '"' || c == '\'') {
            cQuote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

// Whether an end tag of strName ("</" name, optional spaces, ">") starts at nAt.
bool IsEndTagOf(std::string_view strText, size_t nAt, std::string_view strName) {
    if (strText.substr(nAt, 2) != "</" || strText.substr(nAt + 2, strName.size()) != strName) return false;
    size_t i = nAt + 2 + strName.size();
    while (i < strText.size() && IsSpace(strText[i])) ++i;
    return i < strText.size() && strText[i] == '>';
}

}  // namespace

std::string MaskCredentials(const std::string& strText) {
    const std::string_view strIn(strText.data(), std::min(strText.size(), kMaxLoggedBytes));
    std::string strOut;
    strOut.reserve(strIn.size() + kHidden.size());
    size_t i = 0;
    while (i < strIn.size()) {
        const size_t nOpen = strIn.find('<', i);
        strOut.append(strIn.substr(i, nOpen == std::string_view::npos ? std::string_view::npos : nOpen + 1 - i));
        if (nOpen == std::string_view::npos) break;
        i = nOpen + 1;
        size_t nNameEnd = i;
        while (nNameEnd < strIn.size() && !IsSpace(strIn[nNameEnd]) && strIn[nNameEnd] != '/' &&
               strIn[nNameEnd] != '>' && strIn[nNameEnd] != '<') {
            ++nNameEnd;
        }
        const std::string_view strName = strIn.substr(i, nNameEnd - i);
        if (!IsSecret(strName)) continue;  // copied on as plain text

        const size_t nTagEnd = EndOfTag(strIn, nNameEnd);
        if (nTagEnd == std::string_view::npos) {
            strOut.append(strName).append(kHidden);
            break;
        }
        strOut.append(strIn.substr(i, nTagEnd + 1 - i));
        i = nTagEnd + 1;
        const size_t nNext = strIn.find('<', i);
        if (strIn[nTagEnd - 1] == '/') {
            // Empty, unless an end tag of its own follows: then it was no empty element.
            if (nNext == std::string_view::npos || !IsEndTagOf(strIn, nNext, strName)) continue;
            strOut.append(kHidden);
            break;
        }
        strOut.append(kHidden);
        if (nNext == std::string_view::npos || !IsEndTagOf(strIn, nNext, strName)) break;
        i = nNext;
    }
    return strOut;
}

}  // namespace details
}  // namespace Tamber
