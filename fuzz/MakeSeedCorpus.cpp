// Writes one document of our own writer per message type into the first folder given, as the
// seed corpus of protocol_fuzzer, and into a second folder, when given, the texts a server
// sends alone and in every pair, as the seed corpus of server_dispatch_fuzzer:
// usage protocol_fuzz_seeds <folder> [<dispatch folder>].

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "logical/NetworkComm/protocol/DHShareKeyRsp.h"
#include "logical/NetworkComm/protocol/DeviceUpdateInfosPost.h"
#include "logical/NetworkComm/protocol/NotifyDevUpdateStates.h"
#include "logical/NetworkComm/protocol/ProtocolHelper.h"
#include "logical/NetworkComm/protocol/ResponseStatus.h"

namespace {

using Tamber::CMessage;

// Wraps a pack as if a server had sent it. The caller gives type and command both as a code and as
// a name and must pass matching pairs, since nothing here compares them.
std::shared_ptr<CMessage> FromServer(int32_t iType, const char* pszType, int32_t iCommand, const char* pszCommand,
                                     std::shared_ptr<Tamber::IPackContent> pContent) {
    Tamber::Message stMessage;
    // Sequence and token are the same for each message made here, so the server seeds differ in
    // type, command and pack alone.
    stMessage.Sequence = "5F0C7C8E-8E1B-4C1A-9D2E-3A4B5C6D7E8F";
    stMessage.Type = pszType;
    stMessage.Token = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    stMessage.Command = pszCommand;
    stMessage.Pack.Content = pContent;
    Tamber::MessageMetaCode stCodes;
    stCodes.iType = iType;
    stCodes.iCommand = iCommand;
    return std::make_shared<CMessage>(stCodes, stMessage);
}

// These go through the program's own builders instead of FromServer, so the seeds have the shape
// of what it really sends.
std::vector<std::shared_ptr<CMessage>> Requests() {
    const Tamber::CProtocolHelper helper;
    std::vector<std::shared_ptr<CMessage>> vecMessages;
    Tamber::DHShareKeyReq stKey;
    stKey.P = "F7E75FDC469067FFDC4E847C51F452DF";
    stKey.G = "02";
    stKey.PublicKey = "1A2B3C4D";
    stKey.SecuSID = "9B2E1C3D-0000-4000-8000-000000000001";
    stKey.AESSupports = "AES128/ECB/NoPadding";
    vecMessages.push_back(helper.BuildExchangePublicKeyReq(stKey, "token"));

    // Two devices, the second with a GUID and nothing else, so the list holds a filled entry
    // beside one left at its defaults.
    std::vector<orvanedesk::AddDeviceParam> vecDevices(2);
    vecDevices[0].strGUID = "DEV-1";
    // Angle brackets, an ampersand and quotes have a meaning in XML, so this seed carries them in
    // the form the writer gives them.
    vecDevices[0].strName = "Gate <north> & \"east\"";
    vecDevices[0].stLoginInfo.strAddress = "10.0.0.5";
    vecDevices[0].stLoginInfo.usPort = 8000;
    vecDevices[0].stLoginInfo.strUserName = "q1w2e3r4t5y6u7i8o9p0aA==";
    vecDevices[0].stLoginInfo.strPassword = "MTOnGNG1Uzq4FQBfObA3Jr==";
    vecDevices[1].strGUID = "DEV-2";
    // The builder returns a series of messages for one list; each becomes a seed of its own.
    for (const auto& pMessage : helper.BuildAddDevicesReqs(vecDevices, "token", "ZGF0YWtleQ==", "secu-id")) {
        vecMessages.push_back(pMessage);
    }
    vecMessages.push_back(helper.BuildDelDevicesReq({"DEV-1", "DEV-2"}));
    std::vector<orvanedesk::DevUpdateParam> vecOrders(2);
    vecOrders[0].strGUID = "DEV-1";
    vecOrders[0].strUpdatePackageName = "firmware";
    vecOrders[0].strUpdatePackagePath = "/packages/firmware.bin";
    vecOrders[0].iStateFeedBack = 1;
    for (const auto& pMessage : helper.BuildSetDevUpdateReqs(vecOrders)) {
        vecMessages.push_back(pMessage);
    }
    return vecMessages;
}

// The order here decides the names of the dispatch files, which main numbers by position: 0 is the
// key answer, 1 the refusal, 2 to 4 the plain statuses, 5 and 6 the posts.
std::vector<std::shared_ptr<CMessage>> FromServers() {
    std::vector<std::shared_ptr<CMessage>> vecMessages;
    auto pKey = std::make_shared<Tamber::DHShareKeyRsp>();
    pKey->PublicKey = "7C1D9E";
    pKey->TimeOut = 30;
    pKey->SecuSID = "server-secu-id";
    pKey->AESParam = "AES128";
    vecMessages.push_back(FromServer(Tamber::kTypeRsp, "RSP", Tamber::kCommandExchangePublicKey, "EXCHANGE_PUBLICKEY", pKey));
    // The answer to a key request can also be a status in place of a key. With its error fields
    // set, this one puts the refused outcome into the corpus beside the agreed one.
    auto pRefusal = std::make_shared<Tamber::ResponseStatus>();
    pRefusal->ErrorModule = 1;
    pRefusal->ErrorCode = 10004;
    vecMessages.push_back(
        FromServer(Tamber::kTypeRsp, "RSP", Tamber::kCommandExchangePublicKey, "EXCHANGE_PUBLICKEY", pRefusal));
    const std::pair<int32_t, const char*> answers[] = {{Tamber::kCommandNotifyDeviceAdd, "NOTIFY_DEVICE_ADD"},
                                                       {Tamber::kCommandNotifyDeviceDel, "NOTIFY_DEVICE_DEL"},
                                                       {Tamber::kCommandSetDeviceUpdate, "SET_DEVICE_UPDATE"}};
    for (const auto& answer : answers) {
        vecMessages.push_back(FromServer(Tamber::kTypeRsp, "RSP", answer.first, answer.second,
                                         std::make_shared<Tamber::ResponseStatus>()));
    }
    auto pInfos = std::make_shared<Tamber::DeviceUpdateInfosPost>();
    // Two entries, DEV-0 with 2.0.0 and DEV-1 with 2.0.1, so that the list element repeats.
    for (int i = 0; i < 2; ++i) {
        auto pInfo = std::make_shared<Tamber::DeviceUpdateInfo>();
        pInfo->Guid = "DEV-" + std::to_string(i);
        pInfo->UpdatePackageVersion = "2.0." + std::to_string(i);
        pInfo->History.Language = 1;
        pInfo->History.FirmwareVersion = "1.9";
        pInfos->DeviceUpdateInfoList.push_back(pInfo);
    }
    vecMessages.push_back(
        FromServer(Tamber::kTypePost, "POST", Tamber::kCommandNotifyDeviceNeedUpdate, "NOTIFY_DEVICE_NEEDUPDATE", pInfos));
    auto pStates = std::make_shared<Tamber::NotifyDevUpdateStates>();
    for (int i = 0; i < 2; ++i) {
        auto pState = std::make_shared<Tamber::DevUpdateState>();
        pState->Guid = "DEV-" + std::to_string(i);
        // The first entry gets progress 0, state 0 and error 0, the second 50, 1 and -1, so a
        // negative number is in the corpus too.
        pState->Progress = 50 * i;
        pState->State = i;
        pState->Error = -i;
        pStates->DevUpdateStateList.push_back(pState);
    }
    vecMessages.push_back(FromServer(Tamber::kTypePost, "POST", Tamber::kCommandNotifyDeviceUpdateStatus,
                                     "NOTIFY_DEVICE_UPDATE_STATUS", pStates));
    return vecMessages;
}

bool WriteSeed(const std::string& strPath, const std::string& strText) {
    // Binary mode keeps the bytes as they are, and size() counts the zero byte that ends a text,
    // which a C string length would drop. The folder must exist, as opening a stream makes none.
    std::ofstream file(strPath, std::ios::binary);
    file.write(strText.data(), static_cast<std::streamsize>(strText.size()));
    // An empty text counts as a failure, since it would be a seed without content. A failed open
    // ends here too, because it leaves the stream in a failed state.
    if (strText.empty() || !file) {
        std::fprintf(stderr, "cannot write %s\n", strPath.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Returns 2 for wrong arguments, 1 at the first seed that cannot be written and 0 for a full
// corpus. Seeds written before a failure stay in the folder.
int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> [<dispatch folder>]\n", argv[0]);
        return 2;
    }
    std::vector<std::shared_ptr<CMessage>> vecMessages = Requests();
    const std::vector<std::shared_ptr<CMessage>> vecFromServers = FromServers();
    // This copies the pointers, so vecFromServers stays whole for the dispatch folder below.
    vecMessages.insert(vecMessages.end(), vecFromServers.begin(), vecFromServers.end());
    for (size_t i = 0; i < vecMessages.size(); ++i) {
        if (!WriteSeed(std::string(argv[1]) + "/seed-" + std::to_string(i) + ".xml", vecMessages[i]->ToXml())) {
            return 1;
        }
    }
    if (argc == 3) {
        // Each text ends with its zero byte, so a pair is the two texts one after the other.
        for (size_t i = 0; i < vecFromServers.size(); ++i) {
            const std::string strFirst = vecFromServers[i]->ToXml();
            if (!WriteSeed(std::string(argv[2]) + "/text-" + std::to_string(i), strFirst)) {
                return 1;
            }
            // The inner loop takes in the first text itself, so repeats and both orders occur:
            // texts-0-1 is the key answer followed by the refusal, texts-1-0 the reverse. Seven
            // texts give 7 single files and 49 pairs.
            for (size_t k = 0; k < vecFromServers.size(); ++k) {
                const std::string strPath = std::string(argv[2]) + "/texts-" + std::to_string(i) + "-" + std::to_string(k);
                if (!WriteSeed(strPath, strFirst + vecFromServers[k]->ToXml())) {
                    return 1;
                }
            }
        }
    }
    return 0;
}
