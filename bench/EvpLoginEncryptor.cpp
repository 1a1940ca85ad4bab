/*
 * Draws a random data key, encrypts it under the share key, then encrypts each login under the
 * data key. One helper does both kinds of encryption and returns base64, or an empty string when a
 * cipher call fails.
 */
#include "EvpLoginEncryptor.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace TamberBench {

CEvpLoginEncryptor::Result CEvpLoginEncryptor::Encrypt(const unsigned char* pbyShareKey,
                                                       const std::vector<orvanedesk::AddDeviceParam>& vecDevices) {
    Result stResult;
    unsigned char abyDataKey[16];
    RAND_bytes(abyDataKey, sizeof(abyDataKey));
    stResult.strDataKey = EncryptToBase64(pbyShareKey, abyDataKey, sizeof(abyDataKey));
    stResult.vecLogins.reserve(2 * vecDevices.size());
    for (const orvanedesk::AddDeviceParam& stDevice : vecDevices) {
        const std::string& strUser = stDevice.stLoginInfo.strUserName;
        const std::string& strPassword = stDevice.stLoginInfo.strPassword;
        // The raw data key is used here; the result carries only its encrypted form.
        stResult.vecLogins.push_back(EncryptToBase64(abyDataKey, strUser.data(), strUser.size()));
        stResult.vecLogins.push_back(EncryptToBase64(abyDataKey, strPassword.data(), strPassword.size()));
    }
    return stResult;
}

std::string CEvpLoginEncryptor::EncryptToBase64(const unsigned char* pbyKey, const void* pData, size_t nLength) {
    // Room for 1024 bytes of text and the whole block that padding adds when the length is a
    // multiple of 16.
    unsigned char abyCipher[1024 + 16];
    int iUpdate = 0;
    int iFinal = 0;
    EVP_CIPHER_CTX* pCtx = EVP_CIPHER_CTX_new();
    const bool bOk = pCtx != nullptr && EVP_EncryptInit_ex(pCtx, EVP_aes_128_ecb(), nullptr, pbyKey, nullptr) == 1 &&
                     EVP_EncryptUpdate(pCtx, abyCipher, &iUpdate, static_cast<const unsigned char*>(pData),
                                       static_cast<int>(nLength)) == 1 &&
                     EVP_EncryptFinal_ex(pCtx, abyCipher + iUpdate, &iFinal) == 1;
    EVP_CIPHER_CTX_free(pCtx);
    if (!bOk) {
        return std::string();
    }
    const int iCipher = iUpdate + iFinal;
    // Base64 turns every started group of three bytes into four characters: a 15-byte password
    // pads to 16 bytes and gives 24. EVP_EncodeBlock also writes a zero, which lands on the
    // string's own terminator.
    std::string strBase64(static_cast<size_t>(4 * ((iCipher + 2) / 3)), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&strBase64[0]), abyCipher, iCipher);
    return strBase64;
}

}  // namespace TamberBench
