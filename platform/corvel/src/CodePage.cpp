#include "corvel/CodePage.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <mutex>

namespace Corvel {
namespace CodePage {

namespace {

std::mutex g_mutex;
std::string g_strLocalCodePage = "UTF-8";

const char* const kUtf8 = "UTF-8";
const char* const kUtf8Replacement = "\xEF\xBF\xBD";  // U+FFFD
const char* const kNarrowReplacement = "?";

bool IsUtf8Name(const std::string& strName) {
    std::string strPlain;
    for (const char c : strName) {
        if (c != '-' && c != '_') {
            strPlain += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return strPlain == "UTF8";
}

// Bytes of the well-formed UTF-8 character at p (nLeft bytes are there); 0 when none starts
// there (a stray or cut sequence, an overlong form, a surrogate, beyond U+10FFFF).
size_t Utf8CharLength(const unsigned char* p, size_t nLeft) {
    const unsigned char c = p[0];
    if (c < 0x80) {
        return 1;
    }
    size_t nLength = 0;
    unsigned char bySecondLow = 0x80;
    unsigned char bySecondHigh = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        nLength = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        nLength = 3;
        bySecondLow = c == 0xE0 ? 0xA0 : 0x80;
        bySecondHigh = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        nLength = 4;
        bySecondLow = c == 0xF0 ? 0x90 : 0x80;
        bySecondHigh = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (nLeft < nLength || p[1] < bySecondLow || p[1] > bySecondHigh) {
        return 0;
    }
    for (size_t i = 2; i < nLength; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF) {
            return 0;
        }
    }
    return nLength;
}

class CIconv {
public:
    CIconv(const std::string& strFrom, const std::string& strTo)
        : m_hConv(::iconv_open(strTo.c_str(), strFrom.c_str())) {}
    ~CIconv() {
        if (IsOpen()) {
            ::iconv_close(m_hConv);
        }
    }
    CIconv(const CIconv&) = delete;
    CIconv& operator=(const CIconv&) = delete;

    bool IsOpen() const { return m_hConv != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_hConv; }

private:
    iconv_t m_hConv;
};

// Converts strIn from strFrom to strTo. Without a replacement, the first byte that is invalid
// in strFrom, or whose character has no form in strTo, fails the whole conversion. With one,
// that character (or that one byte, when no character starts there) becomes the replacement
// and the conversion goes on after it. The work is linear in the text's length.
bool Convert(const std::string& strFrom, const std::string& strTo, const std::string& strIn,
             const char* pszReplacement, std::string& strOut) {
    strOut.clear();
    CIconv conv(strFrom, strTo);
    if (!conv.IsOpen()) {
        return false;
    }
    const bool bUtf8Input = IsUtf8Name(strFrom);
    const size_t nReplacement = pszReplacement != nullptr ? std::strlen(pszReplacement) : 0;
    std::string strResult(strIn.size() + strIn.size() / 2 + 16, '\0');
    size_t nUsed = 0;
    char* pIn = const_cast<char*>(strIn.data());
    size_t nInLeft = strIn.size();
    // The last round with a null input flushes any shift state.
    for (bool bFlush = false;;) {
        char* pOut = &strResult[nUsed];
        size_t nOutLeft = strResult.size() - nUsed;
        const size_t nResult = bFlush ? ::iconv(conv.Get(), nullptr, nullptr, &pOut, &nOutLeft)
                                      : ::iconv(conv.Get(), &pIn, &nInLeft, &pOut, &nOutLeft);
        const int iError = errno;
        nUsed = static_cast<size_t>(pOut - strResult.data());
        if (nResult != static_cast<size_t>(-1)) {
            // A positive count is of characters the converter replaced in its own way.
            if (nResult > 0 && pszReplacement == nullptr) {
                return false;
            }
            if (bFlush) {
                break;
            }
            bFlush = true;
            continue;
        }
        if (iError == E2BIG) {
            strResult.resize(strResult.size() * 2);
            continue;
        }
        if (pszReplacement == nullptr || (iError != EILSEQ && iError != EINVAL) || nInLeft == 0) {
            return false;
        }
        // A whole character that the target cannot hold, or one byte that starts no character.
        const size_t nCharLength =
            bUtf8Input ? Utf8CharLength(reinterpret_cast<const unsigned char*>(pIn), nInLeft) : 0;
        const size_t nSkip = nCharLength > 0 ? nCharLength : 1;
        pIn += nSkip;
        nInLeft -= nSkip;
        if (strResult.size() - nUsed < nReplacement) {
            strResult.resize(strResult.size() * 2 + nReplacement);
        }
        strResult.replace(nUsed, nReplacement, pszReplacement, nReplacement);
        nUsed += nReplacement;
    }
    strResult.resize(nUsed);
    strOut.swap(strResult);
    return true;
}

const char* ReplacementIn(const std::string& strCodePage) {
    return IsUtf8Name(strCodePage) ? kUtf8Replacement : kNarrowReplacement;
}

}  // namespace

void SetLocalCodePage(const std::string& strName) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_strLocalCodePage = strName;
}

std::string GetLocalCodePage() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_strLocalCodePage;
}

bool LocalToUtf8(const std::string& strLocal, std::string& strUtf8) {
    return Convert(GetLocalCodePage(), kUtf8, strLocal, nullptr, strUtf8);
}

bool Utf8ToLocal(const std::string& strUtf8, std::string& strLocal) {
    return Convert(kUtf8, GetLocalCodePage(), strUtf8, nullptr, strLocal);
}

bool LocalToUtf8Replacing(const std::string& strLocal, std::string& strUtf8) {
    return Convert(GetLocalCodePage(), kUtf8, strLocal, kUtf8Replacement, strUtf8);
}

bool Utf8ToLocalReplacing(const std::string& strUtf8, std::string& strLocal) {
    const std::string strCodePage = GetLocalCodePage();
    return Convert(kUtf8, strCodePage, strUtf8, ReplacementIn(strCodePage), strLocal);
}

}  // namespace CodePage
}  // namespace Corvel
