/*
 * Encrypts a buffer with AES through libcrypto in a single call. The constructor picks the cipher
 * from key length and mode, SetKeyAndIV stores the key material, and Encrypt builds a new context
 * each time, so no cipher state is carried from one text to the next. A failure comes back as a
 * negative code.
 */
#include "logical/NetworkComm/protocol/AESAlgorithm.h"

#include <cstring>
#include <openssl/evp.h>

#include "logical/NetworkComm/protocol/OpenSslPtr.h"

namespace {

const int64_t kBlockSize = 16;

// A null result is no error yet: the constructor stores it, and Encrypt turns it into -9.
const EVP_CIPHER* ChooseCipher(int32_t iKeyBits, int32_t iMode) {
    if (iMode == CAESAlgorithm::kModeECB) {
        switch (iKeyBits) {
            case 128: return EVP_aes_128_ecb();
            case 192: return EVP_aes_192_ecb();
            case 256: return EVP_aes_256_ecb();
            default: return nullptr;
        }
    }
    if (iMode == CAESAlgorithm::kModeCBC) {
        switch (iKeyBits) {
            case 128: return EVP_aes_128_cbc();
            case 192: return EVP_aes_192_cbc();
            case 256: return EVP_aes_256_cbc();
            default: return nullptr;
        }
    }
    return nullptr;
}

}  // namespace

CAESAlgorithm::CAESAlgorithm(int32_t iKeyBits, int32_t iMode)
    : m_iKeyBits(iKeyBits), m_iMode(iMode), m_pCipher(ChooseCipher(iKeyBits, iMode)) {
    std::memset(m_abyKey, 0, sizeof(m_abyKey));
    std::memset(m_abyIV, 0, sizeof(m_abyIV));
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
    // Padding always adds 1 to 16 bytes, so a full last block costs one block more: 15 bytes need
    // 16, 16 bytes need 32. The 64-bit sum cannot overflow near the top of int32_t.
    const int64_t iNeeded = (static_cast<int64_t>(iInLength) / kBlockSize + 1) * kBlockSize;
    if (iOutSize < iNeeded) {
        return -8;
    }
    Tamber::details::OpenSslPtr<EVP_CIPHER_CTX> pCtx(EVP_CIPHER_CTX_new());
    if (!pCtx) {
        return -10;
    }
    // ECB has no IV: handing one over would only make libcrypto look up its length.
    const unsigned char* pbyIV = m_pCipher != nullptr && EVP_CIPHER_get_iv_length(m_pCipher) > 0 ? m_abyIV : nullptr;
    if (m_pCipher == nullptr || EVP_EncryptInit_ex(pCtx.get(), m_pCipher, nullptr, m_abyKey, pbyIV) != 1) {
        return -9;
    }
    // A new context pads (PKCS#7) already; switching it on again costs a parameter round trip
    // through the provider for every text.
    int iUpdateLength = 0;
    if (EVP_EncryptUpdate(pCtx.get(), pbyOut, &iUpdateLength, pbyIn, iInLength) != 1) {
        return -11;
    }
    // Writes the padded last block behind what the update wrote: for 20 bytes the update gives 16
    // and this call another 16.
    int iFinalLength = 0;
    if (EVP_EncryptFinal_ex(pCtx.get(), pbyOut + iUpdateLength, &iFinalLength) != 1) {
        return -12;
    }
    if (piOutLength != nullptr) {
        *piOutLength = iUpdateLength + iFinalLength;
    }
    return 0;
}
