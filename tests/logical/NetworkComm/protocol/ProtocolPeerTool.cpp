// The plug-in's side of the independent protocol check (protocol_peer.py): it answers one
// line per command on standard input, and only public values leave it.
//
//   (start)                              -> KEYS <P> <G> <public key>
//   AGREE <peer key> <user hex> <pwd hex> -> DOC <hex of a NOTIFY_DEVICE_ADD text> | FAIL
//   WRITE <kind> <text hex>               -> DOC <hex of a request carrying the text>
//
// An empty text travels as "-".
//
// AGREE derives the share key with the peer's public key, makes a data key, encrypts it under
// the share key and the login under the data key, as a device addition sends them.

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "corvel/IdentifyUtil.h"
#include "logical/NetworkComm/protocol/AESAlgorithm.h"
#include "logical/NetworkComm/protocol/Base64.h"
#include "logical/NetworkComm/protocol/DHAlgorithm.h"
#include "logical/NetworkComm/protocol/ProtocolHelper.h"
#include "logical/NetworkComm/protocol/ShareKey.h"

namespace {

std::string ToHex(const std::string& strBytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string strHex;
    for (unsigned char c : strBytes) {
        strHex.push_back(kDigits[c >> 4]);
        strHex.push_back(kDigits[c & 0x0F]);
    }
    return strHex;
}

// "-" stands for the empty text.
std::string FromHex(const std::string& strHex) {
    std::string strBytes;
    for (size_t i = 0; i + 1 < strHex.size(); i += 2) {
        strBytes.push_back(static_cast<char>(std::stoi(strHex.substr(i, 2), nullptr, 16)));
    }
    return strBytes;
}

// base64 of the AES-128-ECB encryption of the bytes, or empty on failure.
std::string EncryptToBase64(CAESAlgorithm& aes, const unsigned char* pbyKey, const std::string& strBytes,
                            int32_t iBufferSize) {
    const unsigned char abyIV[16] = {0};
    aes.SetKeyAndIV(abyIV, 16, pbyKey, 16);
    std::vector<unsigned char> vecCipher(static_cast<size_t>(iBufferSize), 0);
    int32_t iLength = 0;
    if (aes.Encrypt(reinterpret_cast<const unsigned char*>(strBytes.data()), static_cast<int32_t>(strBytes.size()),
                    vecCipher.data(), iBufferSize, &iLength) != 0) {
        return std::string();
    }
    char* pszText = nullptr;
    if (base64_encode(vecCipher.data(), iLength, &pszText) < 0) {
        return std::string();
    }
    std::string strText = pszText;
    std::free(pszText);
    return strText;
}

std::string Agree(const std::string& strPeerKey, const std::string& strUser, const std::string& strPassword) {
    unsigned char abyDigest[kShareKeyDigestLength], abyShareKey[kShareKeyLength], abyDataKey[16];
    if (!DeriveShareKey(*g_pDHAlgorithm, strPeerKey, abyDigest, abyShareKey) ||
        g_pDHAlgorithm->GenerateRandomBytes(abyDataKey, 16) != 16) {
        return "FAIL";
    }
    CAESAlgorithm aes(128, CAESAlgorithm::kModeECB);
    const std::string strDataKey =
        EncryptToBase64(aes, abyShareKey, std::string(reinterpret_cast<const char*>(abyDataKey), 16), 256);
    orvanedesk::AddDeviceParam stDevice;
    stDevice.strGUID = "DEVICE-GUID";
    stDevice.strName = "device";
    stDevice.stLoginInfo.strAddress = "10.0.0.5";
    stDevice.stLoginInfo.usPort = 8000;
    stDevice.stLoginInfo.strUserName = EncryptToBase64(aes, abyDataKey, strUser, 1024);
    stDevice.stLoginInfo.strPassword = EncryptToBase64(aes, abyDataKey, strPassword, 1024);
    const std::string strSecuID = "SERVER-SECU-ID";
    std::string strToken;
    const std::string strTokenData = strSecuID + strDataKey;
    Corvel::IdentifyUtil::GetTokenValue(strTokenData.data(), strTokenData.size(), strToken);
    const auto vecRequests = Tamber::CProtocolHelper().BuildAddDevicesReqs({stDevice}, strToken, strDataKey, strSecuID);
    return "DOC " + ToHex(vecRequests.at(0)->ToXml());
}

// A request of that kind with the text in every text field that its builder fills.
std::string Write(const std::string& strKind, const std::string& strText) {
    Tamber::CProtocolHelper helper;
    std::shared_ptr<Tamber::CMessage> pMessage;
    if (strKind == "exchange") {
        Tamber::DHShareKeyReq stRequest;
        stRequest.P = stRequest.G = stRequest.PublicKey = stRequest.SecuSID = stRequest.AESSupports = strText;
        pMessage = helper.BuildExchangePublicKeyReq(stRequest, strText);
    } else if (strKind == "add") {
        orvanedesk::AddDeviceParam stDevice;
        stDevice.strGUID = stDevice.strName = strText;
        stDevice.stLoginInfo.strAddress = stDevice.stLoginInfo.strUserName = stDevice.stLoginInfo.strPassword = strText;
        pMessage = helper.BuildAddDevicesReqs({stDevice}, strText, strText, strText).at(0);
    } else if (strKind == "del") {
        pMessage = helper.BuildDelDevicesReq({strText});
    } else if (strKind == "update") {
        orvanedesk::DevUpdateParam stOrder;
        stOrder.strGUID = stOrder.strName = stOrder.strUpdatePackageName = stOrder.strUpdatePackagePath = strText;
        pMessage = helper.BuildSetDevUpdateReqs({stOrder}).at(0);
    }
    return pMessage ? "DOC " + ToHex(pMessage->ToXml()) : "FAIL";
}

}  // namespace

int main() {
    Tamber::InitDHHelper();
    std::string strP, strG, strPublic, strPrivate;
    if (!g_pDHAlgorithm || !g_pDHAlgorithm->GenerateLocalKeyC(strP, strG, strPublic, strPrivate)) {
        std::cout << "FAIL" << std::endl;
        return 1;
    }
    std::cout << "KEYS " << strP << " " << strG << " " << strPublic << std::endl;
    std::string strLine;
    while (std::getline(std::cin, strLine)) {
        std::istringstream line(strLine);
        std::string strCommand, strFirst, strSecond, strThird;
        line >> strCommand >> strFirst >> strSecond >> strThird;
        if (strCommand == "AGREE") {
            std::cout << Agree(strFirst, FromHex(strSecond), FromHex(strThird)) << std::endl;
        } else if (strCommand == "WRITE") {
            std::cout << Write(strFirst, FromHex(strSecond)) << std::endl;
        } else {
            std::cout << "FAIL" << std::endl;
        }
    }
    return 0;
}
