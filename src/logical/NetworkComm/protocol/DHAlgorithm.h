#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

// The process's Diffie-Hellman party: one group and one key pair for all upgrade servers.
// Numbers travel as upper-case hexadecimal text. The work thread makes the group and the key
// pair while the notification loop computes shared secrets, so the state is guarded.
class CDHAlgorithm {
public:
    CDHAlgorithm();
    ~CDHAlgorithm();
    CDHAlgorithm(const CDHAlgorithm&) = delete;
    CDHAlgorithm& operator=(const CDHAlgorithm&) = delete;

    // A new group with a safe prime of iPrimeBits bits and generator 2; drops the key pair.
    bool GenerateParameters(int32_t iPrimeBits);

    // Makes the key pair on the first call; later calls give the same four texts.
    bool GenerateLocalKeyC(std::string& strP, std::string& strG, std::string& strPublicKey,
                           std::string& strPrivateKey);

    // Writes the shared secret with the peer's public key (big-endian, without leading zero
    // bytes) and returns its length; -1 for a missing or invalid peer key, no key pair, or a
    // secret longer than iOutSize.
    int32_t GenerateShareKey(const std::string& strPeerPublicKey, unsigned char* pbyOut,
                             int32_t iOutSize);

    // 16 random bytes into pbyOut; -1 for any other length or when the generator fails.
    int32_t GenerateRandomBytes(unsigned char* pbyOut, int32_t iLength);

private:
    std::mutex m_mutex;
    EVP_PKEY* m_pDH;   // the group, and the key pair once made; guarded by m_mutex
    bool m_bHasKey;    // m_pDH holds the key pair; guarded by m_mutex
};

extern std::shared_ptr<CDHAlgorithm> g_pDHAlgorithm;

namespace Tamber {

// The one-time group generation of the work thread: 1024 bits, generator 2.
void InitDHHelper();

}  // namespace Tamber
