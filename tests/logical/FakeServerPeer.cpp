/*
 * Plays the server's half of the key agreement and builds the XML messages that tests feed to the
 * plug-in. A key request is parsed, answered with a fresh public key, and leaves the derived share
 * key in the object. That share key opens the data key, and the data key in turn opens the fields
 * encrypted under it, so AnswerKeyRequest has to come before DecryptDataKey. Bad input gives an
 * empty string, a null pointer or no value.
 */
#include "FakeServerPeer.h"

#include <openssl/bn.h>
#include <openssl/evp.h>

#include "corvel/GuidUtil.h"
#include "logical/NetworkComm/protocol/DHShareKeyReq.h"
#include "logical/NetworkComm/protocol/DHShareKeyRsp.h"
#include "logical/NetworkComm/protocol/DeviceUpdateInfosPost.h"
#include "logical/NetworkComm/protocol/NotifyDevUpdateStates.h"
#include "logical/NetworkComm/protocol/ProtocolHelper.h"
#include "logical/NetworkComm/protocol/ResponseStatus.h"

namespace TamberTest {

namespace {

// Clears the number's memory as it frees it, since private values and secrets are held this way
// too.
struct BnDeleter {
    void operator()(BIGNUM* pNumber) const { BN_clear_free(pNumber); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnDeleter>;

BnPtr FromHex(const std::string& strHex) {
    BIGNUM* pNumber = nullptr;
    // BN_hex2bn returns how many characters it consumed and stops at the first one that is not
    // hex. For "12G4" it returns 2 against a size of 4, so the text is rejected rather than cut
    // short. BN_free accepts the null left by an empty text.
    if (strHex.empty() || BN_hex2bn(&pNumber, strHex.c_str()) != static_cast<int>(strHex.size())) {
        BN_free(pNumber);
        return nullptr;
    }
    return BnPtr(pNumber);
}

std::string ToHex(const BIGNUM* pNumber) {
    // OpenSSL allocates this string, so it goes back through OPENSSL_free once copied.
    char* pszHex = BN_bn2hex(pNumber);
    std::string strHex(pszHex);
    OPENSSL_free(pszHex);
    return strHex;
}

std::string ServerMessage(const char* pszType, const char* pszCommand, std::shared_ptr<Tamber::IPackContent> pContent) {
    Tamber::Message stMessage;
    // Each message gets a Sequence of its own; it is not taken from the request being answered.
    stMessage.Sequence = Corvel::GuidUtil::CreateGuid();
    stMessage.Type = pszType;
    stMessage.Command = pszCommand;
    stMessage.Pack.Content = std::move(pContent);
    return Tamber::CMessage(Tamber::MessageMetaCode(), stMessage).ToXml();
}

std::string Base64Decode(const std::string& strBase64) {
    if (strBase64.empty() || strBase64.size() % 4 != 0) {
        return std::string();
    }
    // Four characters decode to three bytes, so this is the full size before the padding is taken
    // off.
    std::string strOut(strBase64.size() / 4 * 3, '\0');
    const int iLength = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&strOut[0]),
                                        reinterpret_cast<const unsigned char*>(strBase64.data()),
                                        static_cast<int>(strBase64.size()));
    if (iLength < 0) {
        return std::string();
    }
    // EVP_DecodeBlock counts padding as decoded zero bytes. "QUI=" reports 3 bytes; less one '='
    // that leaves the 2 bytes "AB". Without the cut, a cipher text would no longer be a multiple
    // of the block size.
    size_t nPadding = 0;
    for (auto it = strBase64.rbegin(); it != strBase64.rend() && *it == '='; ++it) {
        ++nPadding;
    }
    strOut.resize(static_cast<size_t>(iLength) - nPadding);
    return strOut;
}

}  // namespace

std::shared_ptr<Tamber::CMessage> CFakeServerPeer::Parse(const std::string& strFrame) {
    std::string strText = strFrame;
    // The XML parser gets the text without the zero bytes that end a sent frame.
    while (!strText.empty() && strText.back() == '\0') {
        strText.pop_back();
    }
    return Tamber::CProtocolHelper().ParseMessage(strText);
}

std::string CFakeServerPeer::CommandOf(const std::string& strFrame) {
    std::shared_ptr<Tamber::CMessage> pMessage = Parse(strFrame);
    return pMessage ? pMessage->GetMessage().Command : std::string();
}

std::string CFakeServerPeer::AnswerKeyRequest(const std::string& strFrame, const std::string& strSecuSID) {
    std::shared_ptr<Tamber::CMessage> pMessage = Parse(strFrame);
    // The cast gives null when the message carries some other content, so a wrong frame ends in
    // the same empty result as an unreadable one.
    auto pRequest = pMessage ? std::dynamic_pointer_cast<Tamber::DHShareKeyReq>(pMessage->GetMessage().Pack.Content)
                             : nullptr;
    if (!pRequest) {
        return std::string();
    }
    BnPtr pP = FromHex(pRequest->P);
    BnPtr pG = FromHex(pRequest->G);
    BnPtr pClientPublic = FromHex(pRequest->PublicKey);
    BnPtr pPrivate(BN_new());
    BnPtr pPublic(BN_new());
    BnPtr pSecret(BN_new());
    BN_CTX* pCtx = BN_CTX_new();
    // The null checks come first, so no arithmetic runs on a number that failed to parse. With P
    // 23, G 5 and a private 6 the public key is 8; a client public key of 19 then gives the secret
    // 2, the same value the client gets from 8 and its own private 15.
    const bool bOk = pP && pG && pClientPublic && pCtx && BN_rand_range(pPrivate.get(), pP.get()) == 1 &&
                     BN_mod_exp(pPublic.get(), pG.get(), pPrivate.get(), pP.get(), pCtx) == 1 &&
                     BN_mod_exp(pSecret.get(), pClientPublic.get(), pPrivate.get(), pP.get(), pCtx) == 1;
    BN_CTX_free(pCtx);
    if (!bOk) {
        return std::string();
    }
    // BN_num_bytes leaves out leading zero bytes, so the digest covers the shortest big-endian
    // form of the secret. Both sides must hash that same form to reach the same key.
    std::string strSecret(static_cast<size_t>(BN_num_bytes(pSecret.get())), '\0');
    BN_bn2bin(pSecret.get(), reinterpret_cast<unsigned char*>(&strSecret[0]));
    unsigned char abyDigest[EVP_MAX_MD_SIZE];
    unsigned int uiDigestLength = 0;
    EVP_Digest(strSecret.data(), strSecret.size(), abyDigest, &uiDigestLength, EVP_sha256(), nullptr);
    // The first 16 of the 32 digest bytes form the AES-128 key. It replaces the key of any earlier
    // exchange.
    m_strShareKey.assign(reinterpret_cast<const char*>(abyDigest), 16);

    auto pAnswer = std::make_shared<Tamber::DHShareKeyRsp>();
    pAnswer->PublicKey = ToHex(pPublic.get());
    pAnswer->TimeOut = 300;
    pAnswer->SecuSID = strSecuSID;
    // Whatever the client offered is returned as the choice.
    pAnswer->AESParam = pRequest->AESSupports;
    return ServerMessage("RSP", "EXCHANGE_PUBLICKEY", pAnswer);
}

std::string CFakeServerPeer::UnusableKeyAnswer(const std::string& strSecuSID) {
    // No share key is derived or stored here, so a key agreed earlier stays in the peer.
    auto pAnswer = std::make_shared<Tamber::DHShareKeyRsp>();
    pAnswer->PublicKey = "01";  // outside the group's usable range
    pAnswer->SecuSID = strSecuSID;
    return ServerMessage("RSP", "EXCHANGE_PUBLICKEY", pAnswer);
}

std::string CFakeServerPeer::StatusAnswer(const char* pszCommand, int32_t iErrorCode) {
    auto pStatus = std::make_shared<Tamber::ResponseStatus>();
    pStatus->ErrorCode = iErrorCode;
    return ServerMessage("RSP", pszCommand, pStatus);
}

std::string CFakeServerPeer::UpdateInfosPost(const std::vector<Tamber::DeviceUpdateInfo>& vecInfos) {
    auto pPost = std::make_shared<Tamber::DeviceUpdateInfosPost>();
    for (const Tamber::DeviceUpdateInfo& stInfo : vecInfos) {
        // Each entry is copied into an object of its own, so the post does not depend on the
        // caller's list.
        pPost->DeviceUpdateInfoList.push_back(std::make_shared<Tamber::DeviceUpdateInfo>(stInfo));
    }
    return ServerMessage("POST", "NOTIFY_DEVICE_NEEDUPDATE", pPost);
}

std::string CFakeServerPeer::UpdateStatesPost(const std::vector<Tamber::DevUpdateState>& vecStates) {
    auto pPost = std::make_shared<Tamber::NotifyDevUpdateStates>();
    for (const Tamber::DevUpdateState& stState : vecStates) {
        pPost->DevUpdateStateList.push_back(std::make_shared<Tamber::DevUpdateState>(stState));
    }
    return ServerMessage("POST", "NOTIFY_DEVICE_UPDATE_STATUS", pPost);
}

std::string CFakeServerPeer::DecryptDataKey(const std::string& strBase64) const {
    // Before a key request has been answered the share key is empty, and Decrypt then returns no
    // value.
    const std::optional<std::string> strKey = Decrypt(strBase64, m_strShareKey);
    return strKey && strKey->size() == 16 ? *strKey : std::string();
}

std::optional<std::string> CFakeServerPeer::Decrypt(const std::string& strBase64, const std::string& strKey) {
    const std::string strCipher = Base64Decode(strBase64);
    // OpenSSL reads 16 key bytes without being told the length, so a shorter key would be read
    // past its end.
    if (strCipher.empty() || strKey.size() != 16) {
        return std::nullopt;
    }
    EVP_CIPHER_CTX* pCtx = EVP_CIPHER_CTX_new();
    // One spare block, because EVP_DecryptUpdate may need room for up to a block more than its
    // input.
    std::string strPlain(strCipher.size() + 16, '\0');
    int iLength = 0;
    int iFinal = 0;
    // The final step checks the padding and fails on a cipher text that is not whole blocks. Most
    // wrong keys fail there too, but one can by chance leave valid padding and yield garbage. ECB
    // takes no initialisation vector, hence the null.
    const bool bOk =
        pCtx != nullptr &&
        EVP_DecryptInit_ex(pCtx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(strKey.data()),
                           nullptr) == 1 &&
        EVP_DecryptUpdate(pCtx, reinterpret_cast<unsigned char*>(&strPlain[0]), &iLength,
                          reinterpret_cast<const unsigned char*>(strCipher.data()), static_cast<int>(strCipher.size())) == 1 &&
        EVP_DecryptFinal_ex(pCtx, reinterpret_cast<unsigned char*>(&strPlain[0]) + iLength, &iFinal) == 1;
    EVP_CIPHER_CTX_free(pCtx);
    if (!bOk) {
        return std::nullopt;
    }
    // Cuts off the padding and the spare room: 20 plain bytes travel as 32, of which the update
    // yields 16 and the final step 4.
    strPlain.resize(static_cast<size_t>(iLength + iFinal));
    return strPlain;
}

}  // namespace TamberTest
