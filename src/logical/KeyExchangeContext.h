#pragma once

#include <string>

namespace Tamber {

// One server's key-exchange state. The plug-in's own hexadecimal texts are upper-case.
struct KeyExchangeContext {
    static constexpr int kDigestLength = 32;
    static constexpr int kKeyLength = 16;

    std::string strP;                // the group's prime, as last sent
    std::string strG;                // the group's generator, as last sent
    std::string strServerPublicKey;  // from the last answer with keys
    std::string strPrivateKey;       // kept, never sent
    std::string strPublicKey;        // as last sent
    std::string strRequestSecuSID;   // the fresh GUID of the last key request
    std::string strSecuSID;          // the server's id of the agreement; empty: none in force
    std::string strAESSupports = "AES128/ECB/NoPadding";
    unsigned char abyDigest[kDigestLength] = {};
    unsigned char abyShareKey[kKeyLength] = {};
    unsigned char abyIV[kKeyLength] = {};  // handed to the cipher; ECB does not use it
};

}  // namespace Tamber
