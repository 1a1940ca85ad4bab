#pragma once

#include <memory>
#include <openssl/types.h>
#include <string>
#include <vector>

#include "orvanedesk/AddDeviceParam.h"

namespace TamberBench {

// The baseline of the login encryption: libcrypto at its best. The AES-128-ECB cipher is
// fetched once and one context is re-keyed for every text (PKCS#7 padding on), then base64.
class CEvpLoginEncryptor {
public:
    struct Result {
        std::string strDataKey;               // the data key under the share key
        std::vector<std::string> vecLogins;   // user name and password of device i at 2i, 2i + 1
    };

    CEvpLoginEncryptor();

    // Empty texts when libcrypto failed.
    Result Encrypt(const unsigned char* pbyShareKey, const std::vector<orvanedesk::AddDeviceParam>& vecDevices);

private:
    struct CipherFree {
        void operator()(EVP_CIPHER* p) const;
    };
    struct ContextFree {
        void operator()(EVP_CIPHER_CTX* p) const;
    };

    std::string EncryptToBase64(const unsigned char* pbyKey, const void* pData, size_t nLength);

    std::unique_ptr<EVP_CIPHER, CipherFree> m_pCipher;
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> m_pCtx;
    bool m_bReady = false;
};

}  // namespace TamberBench
