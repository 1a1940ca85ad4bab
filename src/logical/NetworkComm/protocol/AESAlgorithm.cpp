#include "logical/NetworkComm/protocol/AESAlgorithm.h"

#include <cstring>
#include <openssl/evp.h>


namespace {

const int64_t kBlockSize = 16;

// The library's name of the cipher, null for none.
const char* CipherName(int32_t iKeyBits, int32_t iMode) {
    if (iMode == CAESAlgorithm::kModeECB) {
        switch (iKeyBits) {
            case 128: return "AES-128-ECB";
            case 192: return "AES-192-ECB";
            case 256: return "AES-256-ECB";
            default: return nullptr;
        }
    }
    if (iMode == CAESAlgorithm::kModeCBC) {
        switch (iKeyBits) {
            case 128: return "AES-128-CBC";
            case 192: return "AES-192-CBC";
            case 256: return "AES-256-CBC";
            default: return nullptr;
        }
    }
    return nullptr;
}

EVP_CIPHER* FetchCipher(int32_t iKeyBits, int32_t iMode) {
    const char* pszName = CipherName(iKeyBits, iMode);
    return pszName != nullptr ? EVP_CIPHER_fetch(nullptr, pszName, nullptr) : nullptr;
}

}  // namespace

CAESAlgorithm::CAESAlgorithm(int32_t iKeyBits, int32_t iMode)
    : m_iKeyBits(iKeyBits), m_iMode(iMode), m_pCipher(FetchCipher(iKeyBits, iMode)), m_pCtx(nullptr) {
    std::memset(m_abyKey, 0, sizeof(m_abyKey));
    std::memset(m_abyIV, 0, sizeof(m_abyIV));
}

CAESAlgorithm::~CAESAlgorithm() {
    EVP_CIPHER_CTX_free(m_pCtx);
    EVP_CIPHER_free(m_pCipher);
    OPENSSL_cleanse(m_abyKey, sizeof(m_abyKey));
}

int32_t CAESAlgorithm::SetKeyAndIV(const unsigned char* pbyIV, int32_t /*iIVLength*/, const unsigned char* pbyKey,
                                   int32_t /*iKeyLength*/) {
    // A null pointer leaves the stored value as it is, so the IV or the key can be replaced alone.
    if (pbyIV != nullptr) {
        std::memcpy(m_abyIV, pbyIV, sizeof(m_abyIV));
    }
    if (pbyKey != nullptr) {
        std::memcpy(m_abyKey, pbyKey, 16);
    }
    return 0;
}

int32_t CAESAlgorithm::Encrypt(const unsigned char* pbyIn, int32_t iInLength, unsigned char* pbyOut,
                               int32_t iOutSize, int32_t* piOutLength) {
    if (pbyIn == nullptr || pbyOut == nullptr) {
        return -15;
    }
    const int64_t iNeeded = (static_cast<int64_t>(iInLength) / kBlockSize + 1) * kBlockSize;
    if (iOutSize < iNeeded) {
        return -8;
    }
    if (m_pCtx == nullptr) {
        m_pCtx = EVP_CIPHER_CTX_new();
        if (m_pCtx == nullptr) {
            return -10;
        }
    }
    if (m_pCipher == nullptr) {
        return -9;
    }
    // Once the context holds the cipher, naming none keeps the provider's state and only sets
    // the key: naming it again would make the context anew. A new context pads (PKCS#7), and
    // re-keying keeps that. ECB has no IV.
    const EVP_CIPHER* pCipher = EVP_CIPHER_CTX_get0_cipher(m_pCtx) == nullptr ? m_pCipher : nullptr;
    const unsigned char* pbyIV = m_iMode == kModeCBC ? m_abyIV : nullptr;
    if (EVP_EncryptInit_ex2(m_pCtx, pCipher, m_abyKey, pbyIV, nullptr) != 1) {
        return -9;
    }
    int iUpdateLength = 0;
    // libcrypto refuses a length of -1 to -16 but reads far past the buffer for a longer one.
    if (iInLength < 0 || EVP_EncryptUpdate(m_pCtx, pbyOut, &iUpdateLength, pbyIn, iInLength) != 1) {
        return -11;
    }
    int iFinalLength = 0;
    if (EVP_EncryptFinal_ex(m_pCtx, pbyOut + iUpdateLength, &iFinalLength) != 1) {
        return -12;
    }
    if (piOutLength != nullptr) {
        *piOutLength = iUpdateLength + iFinalLength;
    }
    return 0;
}
