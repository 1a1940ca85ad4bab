/*
 * Encrypts a device list's logins with libcrypto. Encrypt draws a fresh 16-byte data key, encrypts
 * it under the caller's share key, then encrypts the user names and passwords under the data key.
 * Both steps go through EncryptToBase64, which re-keys the object's single context, so one object
 * must not serve two threads at once.
 */
#include "EvpLoginEncryptor.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace TamberBench {

void CEvpLoginEncryptor::CipherFree::operator()(EVP_CIPHER* p) const { EVP_CIPHER_free(p); }

void CEvpLoginEncryptor::ContextFree::operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }

CEvpLoginEncryptor::CEvpLoginEncryptor()
    : m_pCipher(EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr)), m_pCtx(EVP_CIPHER_CTX_new()) {
    // The context takes the cipher once; every text after that only sets the key.
    m_bReady = m_pCipher && m_pCtx && EVP_EncryptInit_ex2(m_pCtx.get(), m_pCipher.get(), nullptr, nullptr, nullptr) == 1;
}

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
        // A failed encryption still pushes an empty text, so positions hold: device 3's user name
        // is at 6 and its password at 7.
        stResult.vecLogins.push_back(EncryptToBase64(abyDataKey, strUser.data(), strUser.size()));
        stResult.vecLogins.push_back(EncryptToBase64(abyDataKey, strPassword.data(), strPassword.size()));
    }
    return stResult;
}

std::string CEvpLoginEncryptor::EncryptToBase64(const unsigned char* pbyKey, const void* pData, size_t nLength) {
    unsigned char abyCipher[1024 + 16];
    int iUpdate = 0;
    int iFinal = 0;
    if (!m_bReady || EVP_EncryptInit_ex2(m_pCtx.get(), nullptr, pbyKey, nullptr, nullptr) != 1 ||
        EVP_EncryptUpdate(m_pCtx.get(), abyCipher, &iUpdate, static_cast<const unsigned char*>(pData),
                          static_cast<int>(nLength)) != 1 ||
        EVP_EncryptFinal_ex(m_pCtx.get(), abyCipher + iUpdate, &iFinal) != 1) {
        return std::string();
    }
    const int iCipher = iUpdate + iFinal;
    // Padding fills up the last 16-byte block, or adds a whole one. A 5-byte text gives 16 bytes
    // and 4 * ((16 + 2) / 3) = 24 characters; so does an empty text, which keeps an empty result
    // as the mark of failure.
    std::string strBase64(static_cast<size_t>(4 * ((iCipher + 2) / 3)), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&strBase64[0]), abyCipher, iCipher);
    return strBase64;
}

}  // namespace TamberBench
