/*
 * Converts bytes to Base64 text and back, in groups of three bytes and four characters. The
 * encoder allocates its result, while the decoder writes into the caller's buffer and adds no zero
 * byte. Both report failure as -1.
 */
#include "logical/NetworkComm/protocol/Base64.h"

#include <cstdint>
#include <cstdlib>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

int32_t base64_encode(const unsigned char* pbyIn, int32_t iLength, char** ppszOut) {
    if (ppszOut == nullptr || (pbyIn == nullptr && iLength > 0)) {
        return -1;
    }
    // Room for the padded groups and the zero byte. The tightest case is one byte over a multiple
    // of three: 1 byte gives 4 / 3 + 4 = 5, exactly four characters and the terminator.
    const int64_t iCapacity = iLength < 1 ? 1 : 4 * static_cast<int64_t>(iLength) / 3 + 4;
    if (iCapacity > INT32_MAX) {
        return -1;  // its length would not fit the result
    }
    char* pszOut = static_cast<char*>(std::malloc(static_cast<size_t>(iCapacity)));
    if (pszOut == nullptr) {
        return -1;
    }
    int64_t iOut = 0;
    for (int64_t i = 0; i < iLength; i += 3) {
        const int64_t iLeft = iLength - i;
        // Packs up to three bytes into 24 bits, zeros standing in for absent ones, and cuts them
        // into 6-bit indexes: 4D 61 6E gives 19, 22, 5, 46, or "TWFu"; 4D alone gives "TQ==".
        const uint32_t uiGroup = (static_cast<uint32_t>(pbyIn[i]) << 16) |
                                 (iLeft > 1 ? static_cast<uint32_t>(pbyIn[i + 1]) << 8 : 0u) |
                                 (iLeft > 2 ? static_cast<uint32_t>(pbyIn[i + 2]) : 0u);
        pszOut[iOut++] = kAlphabet[(uiGroup >> 18) & 0x3F];
        pszOut[iOut++] = kAlphabet[(uiGroup >> 12) & 0x3F];
        pszOut[iOut++] = iLeft > 1 ? kAlphabet[(uiGroup >> 6) & 0x3F] : '=';
        pszOut[iOut++] = iLeft > 2 ? kAlphabet[uiGroup & 0x3F] : '=';
    }
    pszOut[iOut] = '\0';
    *ppszOut = pszOut;
    return static_cast<int32_t>(iOut);
}

int32_t base64_decode(const char* pszIn, unsigned char* pbyOut) {
    if (pszIn == nullptr || pbyOut == nullptr) {
        return -1;
    }
    int32_t iOut = 0;
    for (const char* p = pszIn;; p += 4) {
        const int32_t a = base64_char_index(p[0]);
        // The terminating zero has no index, so it ends the text here; so does any other foreign
        // character at the start of a group.
        if (a < 0) {
            return iOut;
        }
        const int32_t b = base64_char_index(p[1]);
        // Checking each character before reading the next keeps a text cut off inside a group from
        // being read past its terminator. Bytes decoded before a -1 stay in pbyOut.
        if (b < 0) {
            return -1;
        }
        // For "TQ==" a is 19 and b is 16: 76 | 1 gives back 4D, and the padding then ends the text
        // with length 1.
        pbyOut[iOut++] = static_cast<unsigned char>((a << 2) | (b >> 4));
        if (p[2] == '=') {
            return p[3] == '=' ? iOut : -1;
        }
        const int32_t c = base64_char_index(p[2]);
        if (c < 0) {
            return -1;
        }
        pbyOut[iOut++] = static_cast<unsigned char>(((b & 0x0F) << 4) | (c >> 2));
        if (p[3] == '=') {
            return iOut;
        }
        const int32_t d = base64_char_index(p[3]);
        if (d < 0) {
            return -1;
        }
        pbyOut[iOut++] = static_cast<unsigned char>(((c & 0x03) << 6) | d);
    }
}

int32_t base64_char_index(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}
