#pragma once

#include <string>
#include <vector>

#include "orvanedesk/AddDeviceParam.h"

namespace TamberBench {

// The baseline of the login encryption: libcrypto alone. Each text is one AES-128-ECB
// encryption with PKCS#7 padding in a cipher context of its own, then base64.
class CEvpLoginEncryptor {
public:
    struct Result {
        std::string strDataKey;               // the data key under the share key
        std::vector<std::string> vecLogins;   // user name and password of device i at 2i, 2i + 1
    };

    static Result Encrypt(const unsigned char* pbyShareKey, const std::vector<orvanedesk::AddDeviceParam>& vecDevices);

private:
    static std::string EncryptToBase64(const unsigned char* pbyKey, const void* pData, size_t nLength);
};

}  // namespace TamberBench
