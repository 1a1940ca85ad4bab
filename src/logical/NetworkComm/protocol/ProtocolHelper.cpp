#include "logical/NetworkComm/protocol/ProtocolHelper.h"

#include "corvel/GuidUtil.h"
#include "corvel/IdentifyUtil.h"
#include "logical/NetworkComm/protocol/AddDevicesReq.h"
#include "logical/NetworkComm/protocol/BatchSplitter.h"
#include "logical/NetworkComm/protocol/DHShareKeyRsp.h"
#include "logical/NetworkComm/protocol/DelDevicesReq.h"
#include "logical/NetworkComm/protocol/DeviceUpdateInfosPost.h"
#include "logical/NetworkComm/protocol/MessageMeta.h"
#include "logical/NetworkComm/protocol/NotifyDevUpdateStates.h"
#include "logical/NetworkComm/protocol/ParseXMLUtil.h"
#include "logical/NetworkComm/protocol/ResponseStatus.h"
#include "logical/NetworkComm/protocol/SetDevUpdateReqs.h"

namespace Tamber {

namespace {

// Texts by code; code 0 has none.
const char* const kTypeTexts[] = {nullptr, "REQ", "RSP", "POST"};
// The position in the table is the code in both directions: CodeOf returns the index, and
// MakeRequest looks the text up by the command's enum value. An entry inserted in the middle would
// shift the codes after it away from the enum, so the two must change together.
const char* const kCommandTexts[] = {
    nullptr,
    "EXCHANGE_PUBLICKEY",
    "NOTIFY_DEVICE_ADD",
    "NOTIFY_DEVICE_DEL",
    "NOTIFY_DEVICE_NEEDUPDATE",
    "SET_DEVICE_UPDATE",
    "NOTIFY_DEVICE_UPDATE_STATUS",
};

// The comparison is exact, so "RSP" gives 2 while "rsp" or an empty text gives 0.
template <size_t N>
int32_t CodeOf(const std::string& strText, const char* const (&apszTexts)[N]) {
    // Entry 0 is a null pointer, which must not be compared with a std::string, so the search
    // starts at 1.
    for (size_t i = 1; i < N; ++i) {
        if (strText == apszTexts[i]) {
            return static_cast<int32_t>(i);
        }
    }
    return 0;
}

// The two codes are looked up independently: a known type with an unknown command keeps its type
// code and gets command 0.
MessageMetaCode CodesOf(const MessageMeta& stMeta) {
    MessageMetaCode stCodes;
    stCodes.iType = CodeOf(stMeta.Type, kTypeTexts);
    stCodes.iCommand = CodeOf(stMeta.Command, kCommandTexts);
    return stCodes;
}

std::string ComputeToken() {
    std::string strToken;
    Corvel::IdentifyUtil::GetTokenValue(nullptr, 0, strToken);
    return strToken;
}

// A request of this command with a fresh sequence, carrying the record.
std::shared_ptr<CMessage> MakeRequest(MessageCommand eCommand, const std::string& strToken,
                                      const std::shared_ptr<IPackContent>& pContent,
                                      const std::string& strDataKey = std::string(),
                                      const std::string& strSecuID = std::string()) {
    Message stMessage;
    stMessage.Sequence = Corvel::GuidUtil::CreateGuid();
    stMessage.Type = kTypeTexts[kTypeReq];
    stMessage.Token = strToken;
    stMessage.Command = kCommandTexts[eCommand];
    stMessage.DataRandomKey = strDataKey;
    stMessage.SecuID = strSecuID;
    stMessage.Pack.Content = pContent;
    // The codes repeat the type and command that the envelope carries as text. Both come from the
    // same enum values, so a built message cannot disagree with itself.
    MessageMetaCode stCodes;
    stCodes.iType = kTypeReq;
    stCodes.iCommand = eCommand;
    return std::make_shared<CMessage>(stCodes, stMessage);
}

// The records take the texts of the batch's own copy, which is not used again.
std::shared_ptr<AddDevicesReq::Device> MakeDevice(orvanedesk::AddDeviceParam& stDevice) {
    // Each device gets exactly one network entry, made from its login address and port. The texts
    // are moved out, so stDevice must not be read for them afterwards.
    std::shared_ptr<AddDevicesReq::Device> pDevice = std::make_shared<AddDevicesReq::Device>();
    pDevice->Name = std::move(stDevice.strName);
    pDevice->Guid = std::move(stDevice.strGUID);
    pDevice->UserName = std::move(stDevice.stLoginInfo.strUserName);
    pDevice->Pwd = std::move(stDevice.stLoginInfo.strPassword);
    std::shared_ptr<Network> pNetwork = std::make_shared<Network>();
    pNetwork->Ip = std::move(stDevice.stLoginInfo.strAddress);
    pNetwork->Port = static_cast<int32_t>(stDevice.stLoginInfo.usPort);
    pDevice->Networks.NetworkList.push_back(std::move(pNetwork));
    return pDevice;
}

// Empties the order's texts in the same way; only the feedback number is copied.
std::shared_ptr<DevUpdateReq> MakeOrder(orvanedesk::DevUpdateParam& stOrder) {
    std::shared_ptr<DevUpdateReq> pOrder = std::make_shared<DevUpdateReq>();
    pOrder->Name = std::move(stOrder.strName);
    pOrder->Guid = std::move(stOrder.strGUID);
    pOrder->UpdatePackageName = std::move(stOrder.strUpdatePackageName);
    pOrder->UpdatePackagPath = std::move(stOrder.strUpdatePackagePath);
    pOrder->StateFeedBack = stOrder.iStateFeedBack;
    return pOrder;
}

// The emptied entries of a batch whose texts the records took: freed at once, so that they do
// not stay while the request is written and sent.
template <class Entry>
void FreeTakenBatch(std::vector<Entry>& vecBatch) {
    std::vector<Entry>().swap(vecBatch);
}

// One request per batch; fMakeRequest turns a batch into its request and may empty it. The
// entries move from the list through the batches into the records, so that no text is copied.
template <class Entry, class MakeRequestFn>
std::vector<std::shared_ptr<CMessage>> BuildBatches(std::vector<Entry>&& vecEntries, int32_t iBatchSize,
                                                    MakeRequestFn fMakeRequest) {
    std::vector<std::shared_ptr<CMessage>> vecRequests;
    // An empty list gives no request at all, rather than one request with an empty record.
    if (vecEntries.empty()) {
        return vecRequests;
    }
    CBatchSplitter<Entry> splitter;
    splitter.SetBatchSize(iBatchSize);
    splitter.Reset(std::move(vecEntries));
    vecRequests.reserve(static_cast<size_t>(splitter.GetBatchCount()));
    for (int32_t i = 0; i < splitter.GetBatchCount(); ++i) {
        // A fresh vector for each round, because fMakeRequest may leave the previous one with
        // emptied entries.
        std::vector<Entry> vecBatch;
        splitter.TakeBatch(i, vecBatch);
        vecRequests.push_back(fMakeRequest(vecBatch));
    }
    return vecRequests;
}

// Tells whether a message's "Pack" holds an element of a name, found by the same forward
// reading as the envelope's own.
class CPackElementProbe : public IPackContent {
public:
    explicit CPackElementProbe(const char* pszName) : m_strName(pszName) {}

    // Being called is itself the answer: the pack's reader hands over a node only for an element
    // it found under GetNodeName, so the content is not looked at.
    void ParseXmlNode(xmlNodePtr /*pNode*/) override { m_bFound = true; }
    xmlNodePtr BuildXmlNode() const override { return nullptr; }
    std::string GetNodeName() const override { return m_strName; }

    // Reads the whole envelope into a throwaway message. The probe is held by a second pointer
    // here, so its flag can still be read after the parse.
    static bool PackHolds(xmlNodePtr pRoot, const char* pszName) {
        std::shared_ptr<CPackElementProbe> pProbe = std::make_shared<CPackElementProbe>(pszName);
        Message stMessage;
        stMessage.Pack.Content = pProbe;
        stMessage.ParseXmlNode(pRoot);
        return pProbe->m_bFound;
    }

private:
    std::string m_strName;
    bool m_bFound = false;
};

// The default record that a received message's pack holds; null for a pair that does not go
// together.
std::shared_ptr<IPackContent> MakePackContent(const MessageMetaCode& stCodes, xmlNodePtr pRoot) {
    const bool bReq = stCodes.iType == kTypeReq;
    const bool bRsp = stCodes.iType == kTypeRsp;
    const bool bPost = stCodes.iType == kTypePost;
    switch (stCodes.iCommand) {
        case kCommandExchangePublicKey:
            if (bReq) {
                return std::make_shared<DHShareKeyReq>();
            }
            if (bRsp) {
                // A key answer only when the pack holds one: the word elsewhere in the text
                // (a comment, an id) must not turn a refusal into keys.
                if (CPackElementProbe::PackHolds(pRoot, "DHShareKeyRsp")) {
                    return std::make_shared<DHShareKeyRsp>();
                }
                // Without a key element the answer is read as a status, for example a refusal with
                // ErrorCode 10004.
                return std::make_shared<ResponseStatus>();
            }
            // Neither a post nor an unknown type goes with the key exchange.
            return nullptr;
        case kCommandNotifyDeviceAdd:
            if (bReq) {
                return std::make_shared<AddDevicesReq>();
            }
            return bRsp ? std::make_shared<ResponseStatus>() : nullptr;
        case kCommandNotifyDeviceDel:
            if (bReq) {
                return std::make_shared<DelDevicesReq>();
            }
            return bRsp ? std::make_shared<ResponseStatus>() : nullptr;
        case kCommandSetDeviceUpdate:
            if (bReq) {
                return std::make_shared<SetDevUpdateReqs>();
            }
            return bRsp ? std::make_shared<ResponseStatus>() : nullptr;
        // The two commands from here on are accepted as posts only; a "REQ" or "RSP" with either
        // gives null.
        case kCommandNotifyDeviceNeedUpdate:
            return bPost ? std::make_shared<DeviceUpdateInfosPost>() : nullptr;
        case kCommandNotifyDeviceUpdateStatus:
            return bPost ? std::make_shared<NotifyDevUpdateStates>() : nullptr;
        // Command code 0, an unknown command text, ends here as well.
        default:
            return nullptr;
    }
}

// Reads codes and envelope from one parsed document, so that a received text is parsed once.
class CMessageReader {
public:
    // Has the name and parameter that TParseXmlDoc calls on a record, which lets this reader
    // receive the root element although it is no record itself.
    void ParseXmlNode(xmlNodePtr pRoot) {
        const MessageMetaCode stCodes = CodesOf(MessageMeta(pRoot));
        std::shared_ptr<IPackContent> pContent = MakePackContent(stCodes, pRoot);
        if (!pContent) {
            // Leaves the result null. TParseXmlDoc still returns true in this case, so the caller
            // learns of the mismatch only from GetResult.
            return;
        }
        Message stMessage;
        // The record must be in place before the envelope is parsed, since the pack reads its
        // content into it.
        stMessage.Pack.Content = pContent;
        stMessage.ParseXmlNode(pRoot);
        m_pMessage = std::make_shared<CMessage>(stCodes, stMessage);
    }

    const std::shared_ptr<CMessage>& GetResult() const { return m_pMessage; }

private:
    std::shared_ptr<CMessage> m_pMessage;
};

}  // namespace

std::shared_ptr<CMessage> CProtocolHelper::BuildExchangePublicKeyReq(const DHShareKeyReq& stRequest,
                                                                     const std::string& strToken) const {
    // The message gets its own copy of the request, so later changes to the caller's object do not
    // reach it.
    return MakeRequest(kCommandExchangePublicKey, strToken, std::make_shared<DHShareKeyReq>(stRequest));
}

std::vector<std::shared_ptr<CMessage>> CProtocolHelper::BuildAddDevicesReqs(
    const std::vector<orvanedesk::AddDeviceParam>& vecDevices, const std::string& strToken,
    const std::string& strDataKey, const std::string& strSecuID) const {
    // The explicit temporary selects the overload that takes the list over. Passing vecDevices
    // itself would call this same function again without end.
    return BuildAddDevicesReqs(std::vector<orvanedesk::AddDeviceParam>(vecDevices), strToken, strDataKey, strSecuID);
}

std::vector<std::shared_ptr<CMessage>> CProtocolHelper::BuildAddDevicesReqs(
    std::vector<orvanedesk::AddDeviceParam>&& vecDevices, const std::string& strToken, const std::string& strDataKey,
    const std::string& strSecuID) const {
    return BuildBatches(std::move(vecDevices), kAddDevicesBatchSize,
                        [&](std::vector<orvanedesk::AddDeviceParam>& vecBatch) {
                            return BuildAddDevicesReq(std::move(vecBatch), strToken, strDataKey, strSecuID);
                        });
}

std::shared_ptr<CMessage> CProtocolHelper::BuildAddDevicesReq(std::vector<orvanedesk::AddDeviceParam>&& vecBatch,
                                                              const std::string& strToken,
                                                              const std::string& strDataKey,
                                                              const std::string& strSecuID) const {
    if (vecBatch.empty()) {
        return nullptr;
    }
    std::shared_ptr<AddDevicesReq> pRequest = std::make_shared<AddDevicesReq>();
    pRequest->DeviceList.reserve(vecBatch.size());
    for (orvanedesk::AddDeviceParam& stDevice : vecBatch) {
        pRequest->DeviceList.push_back(MakeDevice(stDevice));
    }
    FreeTakenBatch(vecBatch);
    return MakeRequest(kCommandNotifyDeviceAdd, strToken, pRequest, strDataKey, strSecuID);
}

// The GUIDs are not split into batches: however long the list, one request carries them all.
std::shared_ptr<CMessage> CProtocolHelper::BuildDelDevicesReq(const std::vector<std::string>& vecGuids) const {
    if (vecGuids.empty()) {
        return nullptr;
    }
    std::shared_ptr<DelDevicesReq> pRequest = std::make_shared<DelDevicesReq>();
    pRequest->DeviceList.reserve(vecGuids.size());
    for (const std::string& strGuid : vecGuids) {
        std::shared_ptr<DelDevicesReq::Device> pDevice = std::make_shared<DelDevicesReq::Device>();
        pDevice->Guid = strGuid;
        pRequest->DeviceList.push_back(pDevice);
    }
    return MakeRequest(kCommandNotifyDeviceDel, ComputeToken(), pRequest);
}

std::vector<std::shared_ptr<CMessage>> CProtocolHelper::BuildSetDevUpdateReqs(
    const std::vector<orvanedesk::DevUpdateParam>& vecOrders) const {
    return BuildBatches(std::vector<orvanedesk::DevUpdateParam>(vecOrders), kDevUpdateBatchSize,
                        [this](std::vector<orvanedesk::DevUpdateParam>& vecBatch) {
                            return BuildSetDevUpdateReq(std::move(vecBatch));
                        });
}

std::shared_ptr<CMessage> CProtocolHelper::BuildSetDevUpdateReq(std::vector<orvanedesk::DevUpdateParam>&& vecBatch) const {
    if (vecBatch.empty()) {
        return nullptr;
    }
    std::shared_ptr<SetDevUpdateReqs> pRequest = std::make_shared<SetDevUpdateReqs>();
    pRequest->DevUpdateReqList.reserve(vecBatch.size());
    for (orvanedesk::DevUpdateParam& stOrder : vecBatch) {
        pRequest->DevUpdateReqList.push_back(MakeOrder(stOrder));
    }
    FreeTakenBatch(vecBatch);
    return MakeRequest(kCommandSetDeviceUpdate, ComputeToken(), pRequest);
}

// Does not check that type and command fit together: "POST" with "EXCHANGE_PUBLICKEY" gives the
// codes 3 and 1 here, while ParseMessage returns null for the same text.
MessageMetaCode CProtocolHelper::ParseMessageMeta(const std::string& strText) const {
    MessageMeta stMeta;
    if (!ParseXmlHelper::TParseXmlDoc(stMeta, strText, "Message")) {
        return MessageMetaCode();
    }
    return CodesOf(stMeta);
}

// Null arises in two ways: the text fails to parse or has another root, or the reader found no
// record for its codes.
std::shared_ptr<CMessage> CProtocolHelper::ParseMessage(const std::string& strText) const {
    CMessageReader reader;
    if (!ParseXmlHelper::TParseXmlDoc(reader, strText, "Message")) {
        return nullptr;
    }
    return reader.GetResult();
}

}  // namespace Tamber
