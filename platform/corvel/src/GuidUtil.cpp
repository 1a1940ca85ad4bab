#include "corvel/GuidUtil.h"

#include <cstdint>
#include <openssl/rand.h>
#include <random>

namespace Corvel {
namespace GuidUtil {

std::string CreateGuid() {
    uint8_t aBytes[16];
    if (RAND_bytes(aBytes, sizeof(aBytes)) != 1) {
        // The generator is not seeded: fall back on the system's entropy source.
        std::random_device device;
        for (uint8_t& byte : aBytes) {
            byte = static_cast<uint8_t>(device());
        }
    }
    aBytes[6] = static_cast<uint8_t>((aBytes[6] & 0x0F) | 0x40);  // version 4
    aBytes[8] = static_cast<uint8_t>((aBytes[8] & 0x3F) | 0x80);  // RFC 4122 variant

    static const char kDigits[] = "0123456789ABCDEF";
    std::string strGuid;
    strGuid.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            strGuid += '-';
        }
        strGuid += kDigits[aBytes[i] >> 4];
        strGuid += kDigits[aBytes[i] & 0x0F];
    }
    return strGuid;
}

}  // namespace GuidUtil
}  // namespace Corvel
