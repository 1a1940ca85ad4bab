#pragma once

// The upgrade server's side of the protocol for engine tests on the fake transport: answers a
// key request with a key pair of its own in the request's group (big-number arithmetic of its
// own), and decrypts what the plug-in encrypted under the agreed keys.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logical/NetworkComm/protocol/CMessage.h"
#include "logical/NetworkComm/protocol/DevUpdateState.h"
#include "logical/NetworkComm/protocol/DeviceUpdateInfo.h"

namespace TamberTest {

class CFakeServerPeer {
public:
    // A frame as sent (trailing zero byte included), read back into a message; null when it
    // is not one.
    static std::shared_ptr<Tamber::CMessage> Parse(const std::string& strFrame);
    // The frame's envelope fields and command text; empty when it does not parse.
    static std::string CommandOf(const std::string& strFrame);

    // The answer with keys to the key request in strFrame; the share key is kept for the
    // decryptions below. Empty when the frame holds no usable key request.
    std::string AnswerKeyRequest(const std::string& strFrame, const std::string& strSecuSID = "SERVER-SECU-SID");
    // A key answer whose public key yields no shared secret.
    static std::string UnusableKeyAnswer(const std::string& strSecuSID = "SERVER-SECU-SID");
    // A status answer "RSP" to the command.
    static std::string StatusAnswer(const char* pszCommand, int32_t iErrorCode);
    static std::string UpdateInfosPost(const std::vector<Tamber::DeviceUpdateInfo>& vecInfos);
    static std::string UpdateStatesPost(const std::vector<Tamber::DevUpdateState>& vecStates);

    // The 16 bytes of the data key, or empty when it does not decrypt under the share key.
    std::string DecryptDataKey(const std::string& strBase64) const;
    // The plain bytes; none when the text does not decrypt under the key.
    static std::optional<std::string> Decrypt(const std::string& strBase64, const std::string& strKey);

    const std::string& ShareKey() const { return m_strShareKey; }

private:
    std::string m_strShareKey;
};

}  // namespace TamberTest
