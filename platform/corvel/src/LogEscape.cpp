#include "LogEscape.h"

#include <cstring>

namespace Corvel {
namespace details {

namespace {

bool NeedsEscape(unsigned char c) { return c < 0x20 || c == 0x7F || c == '\\'; }

}  // namespace

std::string EscapeLogText(const char* pszText) {
    const size_t nLength = std::strlen(pszText);
    std::string strResult;
    strResult.reserve(nLength);
    for (size_t i = 0; i < nLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(pszText[i]);
        if (!NeedsEscape(c)) {
            strResult.push_back(static_cast<char>(c));
            continue;
        }
        strResult.push_back('\\');
        switch (c) {
            case '\n':
                strResult.push_back('n');
                break;
            case '\r':
                strResult.push_back('r');
                break;
            case '\t':
                strResult.push_back('t');
                break;
            case '\\':
                strResult.push_back('\\');
                break;
            default: {
                static const char kHex[] = "0123456789abcdef";
                strResult.push_back('x');
                strResult.push_back(kHex[c >> 4]);
                strResult.push_back(kHex[c & 0x0F]);
                break;
            }
        }
    }
    return strResult;
}

}  // namespace details
}  // namespace Corvel
