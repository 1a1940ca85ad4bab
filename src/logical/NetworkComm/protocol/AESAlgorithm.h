#pragma once

#include <cstdint>

typedef struct evp_cipher_st EVP_CIPHER;
typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

// AES through a libcrypto cipher context, PKCS#7 padding on. Each upgrade server owns one,
// made with 128 bits and ECB, and uses it only on the work thread. The cipher is fetched once
// and one context is re-keyed for every text, so that encrypting thousands of logins pays for
// no cipher look-up and no context of its own per text.
class CAESAlgorithm {
public:
    enum Mode { kModeCBC = 0, kModeECB = 1 };

    // Any key length but 128, 192 and 256, or any other mode, leaves no cipher.
    CAESAlgorithm(int32_t iKeyBits, int32_t iMode);
    ~CAESAlgorithm();
    CAESAlgorithm(const CAESAlgorithm&) = delete;
    CAESAlgorithm& operator=(const CAESAlgorithm&) = delete;

    // Copies 16 bytes of IV and 16 bytes of key; the lengths are not used. Always 0.
    int32_t SetKeyAndIV(const unsigned char* pbyIV, int32_t iIVLength, const unsigned char* pbyKey,
                        int32_t iKeyLength);

    // Encrypts iInLength bytes into pbyOut, which needs (iInLength / 16 + 1) * 16 bytes.
    // 0, or: -15 a null pointer, -8 too small an output, -10 no cipher context (made on the
    // first call, tried again on the next after a failure),
    // -9 the cipher cannot be initialised (no cipher for this key length and mode),
    // -11 encrypting failed (a negative length among them), -12 finishing the last block failed.
    int32_t Encrypt(const unsigned char* pbyIn, int32_t iInLength, unsigned char* pbyOut, int32_t iOutSize,
                    int32_t* piOutLength);

private:
    // Kept for what the object was made with; the cipher already encodes it.
    [[maybe_unused]] int32_t m_iKeyBits;
    int32_t m_iMode;
    unsigned char m_abyKey[32];
    unsigned char m_abyIV[16];
    EVP_CIPHER* m_pCipher;    // fetched, owned; null for no cipher
    EVP_CIPHER_CTX* m_pCtx;   // owned; holds m_pCipher after the first initialisation
};
