#include "logical/NetworkComm/protocol/DHAlgorithm.h"

#include <cstring>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/dh.h>
#include <vector>

#include "logical/NetworkComm/protocol/DHGroupSearch.h"
#include "logical/NetworkComm/protocol/OpenSslPtr.h"
#include "logical/NetworkComm/protocol/RandomSource.h"

using Tamber::details::OpenSslPtr;

// Starts without a group: until InitDHHelper has run, GenerateLocalKeyC returns false and
// GenerateShareKey returns -1.
std::shared_ptr<CDHAlgorithm> g_pDHAlgorithm = std::make_shared<CDHAlgorithm>();

namespace {

const int32_t kRandomBytesLength = 16;

// A counted reference to the key held under the mutex, so that the slow work runs unlocked
// while another thread may replace the object's key.
OpenSslPtr<EVP_PKEY> RefKey(EVP_PKEY* pKey) {
    // The extra reference means that a later EVP_PKEY_free of the object's key drops just the
    // object's own share.
    if (pKey == nullptr || EVP_PKEY_up_ref(pKey) != 1) {
        return nullptr;
    }
    return OpenSslPtr<EVP_PKEY>(pKey);
}

OpenSslPtr<BIGNUM> GetNumber(const EVP_PKEY* pKey, const char* pszName) {
    BIGNUM* pNumber = nullptr;
    // With a null pointer passed in, OpenSSL allocates the number, and the caller has to free it.
    if (EVP_PKEY_get_bn_param(pKey, pszName, &pNumber) != 1) {
        return nullptr;
    }
    return OpenSslPtr<BIGNUM>(pNumber);
}

bool GetHex(const EVP_PKEY* pKey, const char* pszName, std::string& strHex) {
    OpenSslPtr<BIGNUM> pNumber = GetNumber(pKey, pszName);
    if (!pNumber) {
        return false;
    }
    OpenSslPtr<char> pszHex(BN_bn2hex(pNumber.get()));
    if (!pszHex) {
        return false;
    }
    strHex = pszHex.get();
    return true;
}

// The peer's public key in our group, or null when the text holds no number.
OpenSslPtr<EVP_PKEY> MakePeerKey(const EVP_PKEY* pGroup, const std::string& strPeerPublicKey) {
    BIGNUM* pRaw = nullptr;
    // Reading stops at the first character that is no hex digit, so "1Fxyz" counts as 1F; 0 comes
    // back when there is no leading digit at all.
    if (BN_hex2bn(&pRaw, strPeerPublicKey.c_str()) == 0) {
        return nullptr;
    }
    OpenSslPtr<BIGNUM> pPublic(pRaw);
    // The peer sends just its public number. P and G are copied from our own key because a secret
    // can be derived only between keys of the same group.
    OpenSslPtr<BIGNUM> pP = GetNumber(pGroup, OSSL_PKEY_PARAM_FFC_P);
    OpenSslPtr<BIGNUM> pG = GetNumber(pGroup, OSSL_PKEY_PARAM_FFC_G);
    OpenSslPtr<OSSL_PARAM_BLD> pBuilder(OSSL_PARAM_BLD_new());
    if (!pP || !pG || !pBuilder ||
        OSSL_PARAM_BLD_push_BN(pBuilder.get(), OSSL_PKEY_PARAM_FFC_P, pP.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(pBuilder.get(), OSSL_PKEY_PARAM_FFC_G, pG.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(pBuilder.get(), OSSL_PKEY_PARAM_PUB_KEY, pPublic.get()) != 1) {
        return nullptr;
    }
    // The builder has kept only pointers to the pushed numbers, so they must still be alive at
    // this call.
    OpenSslPtr<OSSL_PARAM> pParams(OSSL_PARAM_BLD_to_param(pBuilder.get()));
    OpenSslPtr<EVP_PKEY_CTX> pCtx(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr));
    if (!pParams || !pCtx || EVP_PKEY_fromdata_init(pCtx.get()) != 1) {
        return nullptr;
    }
    EVP_PKEY* pPeer = nullptr;
    if (EVP_PKEY_fromdata(pCtx.get(), &pPeer, EVP_PKEY_PUBLIC_KEY, pParams.get()) != 1) {
        return nullptr;
    }
    return OpenSslPtr<EVP_PKEY>(pPeer);
}

}  // namespace

CDHAlgorithm::CDHAlgorithm() : m_pDH(nullptr), m_bHasKey(false) {
    // OpenSSL frees its state at exit; initialising it here registers that clean-up before
    // the global object's destructor, so the key is freed while OpenSSL still exists. Without
    // an option the call returns at once and registers nothing; loading the configuration is
    // what OpenSSL's own first use asks for.
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
}

CDHAlgorithm::~CDHAlgorithm() {
    EVP_PKEY_free(m_pDH);
}

bool CDHAlgorithm::GenerateParameters(int32_t iPrimeBits) {
    if (iPrimeBits < 1) {
        return false;
    }
    // Searched on every core (at most 8); a fresh random group each time.
    OpenSslPtr<EVP_PKEY> pGroup =
        Tamber::details::CDHGroupSearch::Run(iPrimeBits, Tamber::details::CDHGroupSearch::DefaultSearches()).pGroup;
    if (!pGroup) {
        return false;
    }
    // The check only has to run; the problems it may find are not acted on.
    OpenSslPtr<EVP_PKEY_CTX> pCheck(EVP_PKEY_CTX_new_from_pkey(nullptr, pGroup.get(), nullptr));
    if (!pCheck || EVP_PKEY_param_check(pCheck.get()) < 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    EVP_PKEY_free(m_pDH);
    m_pDH = pGroup.release();
    m_bHasKey = false;
    return true;
}

// Repeated calls return the same pair until GenerateParameters replaces the group. On false, some
// of the strings may already have been filled.
bool CDHAlgorithm::GenerateLocalKeyC(std::string& strP, std::string& strG, std::string& strPublicKey,
                                     std::string& strPrivateKey) {
    OpenSslPtr<EVP_PKEY> pKey;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pDH == nullptr) {
            return false;
        }
        // The pair is made under the lock, so two threads arriving together cannot create
        // different pairs and hand out one that is then replaced.
        if (!m_bHasKey) {
            OpenSslPtr<EVP_PKEY_CTX> pCtx(EVP_PKEY_CTX_new_from_pkey(nullptr, m_pDH, nullptr));
            EVP_PKEY* pNew = nullptr;
            if (!pCtx || EVP_PKEY_keygen_init(pCtx.get()) != 1 || EVP_PKEY_keygen(pCtx.get(), &pNew) != 1) {
                return false;
            }
            // The generated key carries the group as well, so it can take the place of the object
            // that held the parameters alone.
            EVP_PKEY_free(m_pDH);
            m_pDH = pNew;
            m_bHasKey = true;
        }
        pKey = RefKey(m_pDH);
    }
    return pKey && GetHex(pKey.get(), OSSL_PKEY_PARAM_PUB_KEY, strPublicKey) &&
           GetHex(pKey.get(), OSSL_PKEY_PARAM_PRIV_KEY, strPrivateKey) &&
           GetHex(pKey.get(), OSSL_PKEY_PARAM_FFC_P, strP) && GetHex(pKey.get(), OSSL_PKEY_PARAM_FFC_G, strG);
}

// Returns the secret's length in bytes, or -1 with pbyOut untouched.
int32_t CDHAlgorithm::GenerateShareKey(const std::string& strPeerPublicKey, unsigned char* pbyOut,
                                       int32_t iOutSize) {
    if (pbyOut == nullptr) {
        return -1;
    }
    OpenSslPtr<EVP_PKEY> pKey;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bHasKey) {
            return -1;
        }
        pKey = RefKey(m_pDH);
    }
    if (!pKey) {
        return -1;
    }
    OpenSslPtr<EVP_PKEY> pPeer = MakePeerKey(pKey.get(), strPeerPublicKey);
    OpenSslPtr<EVP_PKEY_CTX> pCtx(EVP_PKEY_CTX_new_from_pkey(nullptr, pKey.get(), nullptr));
    size_t nLength = 0;
    // No padding: the secret is the shared number's bytes without leading zeros, as the
    // server computes it. Setting the peer checks that its key lies inside the group.
    if (!pPeer || !pCtx || EVP_PKEY_derive_init(pCtx.get()) != 1 || EVP_PKEY_CTX_set_dh_pad(pCtx.get(), 0) != 1 ||
        EVP_PKEY_derive_set_peer(pCtx.get(), pPeer.get()) != 1 ||
        EVP_PKEY_derive(pCtx.get(), nullptr, &nLength) != 1) {
        return -1;
    }
    // The first derive call gave only an upper limit; the second sets the true length. With a
    // 1024-bit prime the buffer has 128 bytes, but a secret whose top byte is zero comes out as
    // 127 or fewer.
    std::vector<unsigned char> vecSecret(nLength);
    if (EVP_PKEY_derive(pCtx.get(), vecSecret.data(), &nLength) != 1 || nLength < 1 ||
        nLength > static_cast<size_t>(iOutSize < 0 ? 0 : iOutSize)) {
        // Wiped on this path too, since freeing the vector would leave the secret's bytes in the
        // heap.
        OPENSSL_cleanse(vecSecret.data(), vecSecret.size());
        return -1;
    }
    std::memcpy(pbyOut, vecSecret.data(), nLength);
    OPENSSL_cleanse(vecSecret.data(), vecSecret.size());
    return static_cast<int32_t>(nLength);
}

int32_t CDHAlgorithm::GenerateRandomBytes(unsigned char* pbyOut, int32_t iLength) {
    if (pbyOut == nullptr || iLength != kRandomBytesLength) {
        return -1;
    }
    if (!Tamber::RandomSource::Fill(pbyOut, kRandomBytesLength)) {
        return -1;
    }
    return kRandomBytesLength;
}

namespace Tamber {

// Has to run before the first GenerateLocalKeyC. Running it again replaces the group and drops the
// existing pair.
void InitDHHelper() {
    if (g_pDHAlgorithm) {
        g_pDHAlgorithm->GenerateParameters(1024);
    }
}

}  // namespace Tamber
