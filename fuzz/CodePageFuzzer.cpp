// Arbitrary bytes through the code-page conversions in both directions, the protocol's
// (AnsiToUtf8, Utf8ToAnsi) and the core library's (LocalToUtf8, Utf8ToLocal), on local code
// pages that are not UTF-8. The first byte picks the code page, the rest is the text, read as
// local bytes and as UTF-8. Besides crashes, leaks and undefined behaviour it stops on broken
// promises that hold however a conversion treats what it cannot convert:
// - what comes out as UTF-8 is valid UTF-8, and the protocol's form of it ends with its one
//   zero byte;
// - what comes out as local text converts back to UTF-8;
// - ISO-8859-1 has a character for every byte: its texts go to UTF-8 and back unchanged;
// - GB18030 has a form for every character: valid UTF-8 goes there and back unchanged.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "corvel/CodePage.h"
#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace {

const char* const kCodePages[] = {"GB18030", "GBK", "ISO-8859-1"};

// Well-formed UTF-8: shortest forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& strText) {
    for (size_t i = 0; i < strText.size();) {
        const unsigned char c = static_cast<unsigned char>(strText[i]);
        size_t nLength = 0;
        uint32_t uCode = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            nLength = 2;
            uCode = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            nLength = 3;
            uCode = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            nLength = 4;
            uCode = c & 0x07;
        } else {
            return false;
        }
        if (i + nLength > strText.size()) {
            return false;
        }
        for (size_t k = 1; k < nLength; ++k) {
            const unsigned char cNext = static_cast<unsigned char>(strText[i + k]);
            if ((cNext & 0xC0) != 0x80) {
                return false;
            }
            uCode = (uCode << 6) | (cNext & 0x3F);
        }
        const uint32_t uLeast = nLength == 2 ? 0x80 : nLength == 3 ? 0x800 : 0x10000;
        if (uCode < uLeast || uCode > 0x10FFFF || (uCode >= 0xD800 && uCode <= 0xDFFF)) {
            return false;
        }
        i += nLength;
    }
    return true;
}

void Expect(bool bHolds, const char* pszPromise, const char* pszCodePage) {
    if (!bHolds) {
        std::fprintf(stderr, "broken promise on %s: %s\n", pszCodePage, pszPromise);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    ::setenv("CORVEL_LOG_OFF", "1", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize == 0) {
        return 0;
    }
    const char* const pszCodePage = kCodePages[pData[0] % (sizeof(kCodePages) / sizeof(kCodePages[0]))];
    Corvel::CodePage::SetLocalCodePage(pszCodePage);
    const std::string strBytes(reinterpret_cast<const char*>(pData) + 1, nSize - 1);
    const bool bLatin1 = std::string(pszCodePage) == "ISO-8859-1";
    const bool bGb18030 = std::string(pszCodePage) == "GB18030";

    // Local bytes to UTF-8.
    std::string strUtf8;
    if (Corvel::CodePage::LocalToUtf8(strBytes, strUtf8)) {
        Expect(IsValidUtf8(strUtf8), "LocalToUtf8 gave invalid UTF-8", pszCodePage);
        std::string strBack;
        if (bLatin1) {
            Expect(Corvel::CodePage::Utf8ToLocal(strUtf8, strBack) && strBack == strBytes,
                   "an ISO-8859-1 text changed on its way to UTF-8 and back", pszCodePage);
        }
    } else {
        Expect(!bLatin1, "LocalToUtf8 refused an ISO-8859-1 text", pszCodePage);
    }
    const std::string strProtocol = ParseXmlHelper::AnsiToUtf8(strBytes.c_str());
    if (!strProtocol.empty()) {
        Expect(strProtocol.back() == '\0' && IsValidUtf8(strProtocol.substr(0, strProtocol.size() - 1)),
               "AnsiToUtf8 gave invalid UTF-8 or no zero byte at its end", pszCodePage);
    }

    // UTF-8 bytes to the local code page.
    std::string strLocal;
    if (Corvel::CodePage::Utf8ToLocal(strBytes, strLocal)) {
        std::string strAgain;
        Expect(Corvel::CodePage::LocalToUtf8(strLocal, strAgain), "Utf8ToLocal gave a text that is not local",
               pszCodePage);
        if (bGb18030 && IsValidUtf8(strBytes)) {
            Expect(strAgain == strBytes, "a UTF-8 text changed on its way to GB18030 and back", pszCodePage);
        }
    } else {
        Expect(!(bGb18030 && IsValidUtf8(strBytes)), "Utf8ToLocal refused valid UTF-8 for GB18030", pszCodePage);
    }
    const std::string strAnsi = ParseXmlHelper::Utf8ToAnsi(strBytes.c_str());
    std::string strAnsiBack;
    Expect(Corvel::CodePage::LocalToUtf8(strAnsi, strAnsiBack), "Utf8ToAnsi gave a text that is not local",
           pszCodePage);
    return 0;
}
