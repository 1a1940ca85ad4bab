/*
 * Hashes a buffer with OpenSSL's SHA-256 and writes the digest as 64 hexadecimal characters; on
 * failure the token is left empty.
 */
#include "corvel/IdentifyUtil.h"

#include <openssl/evp.h>

namespace Corvel {
namespace IdentifyUtil {

unsigned int GetTokenValue(const void* pData, size_t nLength, std::string& strToken) {
    strToken.clear();
    if (pData == nullptr && nLength != 0) {
        return 1;
    }
    // Gives the digest call a valid address when the data is null; with length 0 it is not read.
    static const unsigned char kEmpty = 0;
    unsigned char aDigest[EVP_MAX_MD_SIZE];
    unsigned int uDigestLength = 0;
    if (EVP_Digest(pData != nullptr ? pData : &kEmpty, nLength, aDigest, &uDigestLength, EVP_sha256(),
                   nullptr) != 1) {
        return 2;
    }
    static const char kDigits[] = "0123456789abcdef";
    strToken.reserve(uDigestLength * 2);
    for (unsigned int i = 0; i < uDigestLength; ++i) {
        // High half first: byte 0x3F becomes "3f".
        strToken += kDigits[aDigest[i] >> 4];
        strToken += kDigits[aDigest[i] & 0x0F];
    }
    return 0;
}

}  // namespace IdentifyUtil
}  // namespace Corvel
