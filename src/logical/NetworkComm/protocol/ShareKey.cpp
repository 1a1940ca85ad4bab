#include "logical/NetworkComm/protocol/ShareKey.h"

#include <cstring>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "logical/NetworkComm/protocol/DHAlgorithm.h"

namespace {

// Big enough for the secret of any group this plug-in agrees on.
const int kSecretBufferSize = 10240;

}  // namespace

bool DeriveShareKey(CDHAlgorithm& dh, const std::string& strPeerPublicKey, unsigned char* pbyDigest,
                    unsigned char* pbyShareKey) {
    if (pbyDigest == nullptr || pbyShareKey == nullptr) {
        return false;
    }
    unsigned char abySecret[kSecretBufferSize] = {0};
    int iLength = dh.GenerateShareKey(strPeerPublicKey, abySecret, kSecretBufferSize);
    unsigned char abyDigest[EVP_MAX_MD_SIZE] = {0};
    unsigned int uiDigestLength = 0;
    bool bOk = iLength > 0 &&
               EVP_Digest(abySecret, static_cast<size_t>(iLength), abyDigest, &uiDigestLength, EVP_sha256(),
                          nullptr) == 1 &&
               uiDigestLength == kShareKeyDigestLength;
    if (bOk) {
        std::memcpy(pbyDigest, abyDigest, kShareKeyDigestLength);
        std::memcpy(pbyShareKey, abyDigest, kShareKeyLength);
    }
    OPENSSL_cleanse(abySecret, sizeof(abySecret));
    OPENSSL_cleanse(abyDigest, sizeof(abyDigest));
    return bOk;
}
