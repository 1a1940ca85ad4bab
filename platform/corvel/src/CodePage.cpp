#include "corvel/CodePage.h"

#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace Corvel {
namespace CodePage {

namespace {

std::mutex g_mutex;
std::string g_strLocalCodePage = "UTF-8";

// Strict conversion: any byte sequence that is invalid in strFrom, or has no form in strTo,
// fails the whole conversion.
bool Convert(const char* pszFrom, const char* pszTo, const std::string& strIn, std::string& strOut) {
    strOut.clear();
    iconv_t hConv = ::iconv_open(pszTo, pszFrom);
    if (hConv == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    std::string strResult;
    char* pIn = const_cast<char*>(strIn.data());
    size_t nInLeft = strIn.size();
    char aBuffer[1024];
    bool bOk = true;
    // The last round with a null input flushes any shift state.
    for (bool bFlush = false;;) {
        char* pOut = aBuffer;
        size_t nOutLeft = sizeof(aBuffer);
        const size_t nResult = bFlush ? ::iconv(hConv, nullptr, nullptr, &pOut, &nOutLeft)
                                      : ::iconv(hConv, &pIn, &nInLeft, &pOut, &nOutLeft);
        strResult.append(aBuffer, static_cast<size_t>(pOut - aBuffer));
        if (nResult != static_cast<size_t>(-1)) {
            // A positive count is of characters converted in some non-reversible way.
            if (nResult > 0) {
                bOk = false;
                break;
            }
            if (bFlush) {
                break;
            }
            bFlush = true;
            continue;
        }
        if (errno != E2BIG) {
            bOk = false;
            break;
        }
    }
    ::iconv_close(hConv);
    if (bOk) {
        strOut.swap(strResult);
    }
    return bOk;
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
    return Convert(GetLocalCodePage().c_str(), "UTF-8", strLocal, strUtf8);
}

bool Utf8ToLocal(const std::string& strUtf8, std::string& strLocal) {
    return Convert("UTF-8", GetLocalCodePage().c_str(), strUtf8, strLocal);
}

}  // namespace CodePage
}  // namespace Corvel
