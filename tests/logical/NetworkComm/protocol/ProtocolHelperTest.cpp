#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "support/LogCapture.h"
#include "RecordFields.h"
#include "XmlTestDoc.h"
#include "corvel/CodePage.h"
#include "corvel/IdentifyUtil.h"
#include "foundation/Singleton.h"
#include "logical/NetworkComm/protocol/AddDevicesReq.h"
#include "logical/NetworkComm/protocol/DHShareKeyRsp.h"
#include "logical/NetworkComm/protocol/DelDevicesReq.h"
#include "logical/NetworkComm/protocol/DeviceUpdateInfosPost.h"
#include "logical/NetworkComm/protocol/NotifyDevUpdateStates.h"
#include "logical/NetworkComm/protocol/ProtocolHelper.h"
#include "logical/NetworkComm/protocol/ResponseStatus.h"
#include "logical/NetworkComm/protocol/SetDevUpdateReqs.h"

namespace {

using Corvel::details::CLog;
using Tamber::CMessage;
using Tamber::CProtocolHelper;
using TamberTest::CXmlTestDoc;

// Names, GUIDs and credentials carry the index, so a test can tell which input an entry came from;
// address and port are the same for all. The count must not be negative, since it is cast to
// size_t.
std::vector<orvanedesk::AddDeviceParam> MakeDevices(int iCount) {
    std::vector<orvanedesk::AddDeviceParam> vecDevices(static_cast<size_t>(iCount));
    for (int i = 0; i < iCount; ++i) {
        orvanedesk::AddDeviceParam& stDevice = vecDevices[static_cast<size_t>(i)];
        stDevice.strGUID = "GUID-" + std::to_string(i);
        stDevice.strName = "device " + std::to_string(i);
        stDevice.stLoginInfo.strAddress = "10.0.0.5";
        stDevice.stLoginInfo.usPort = 8000;
        stDevice.stLoginInfo.strUserName = "user" + std::to_string(i);
        stDevice.stLoginInfo.strPassword = "pwd" + std::to_string(i);
    }
    return vecDevices;
}

std::vector<orvanedesk::DevUpdateParam> MakeOrders(int iCount) {
    std::vector<orvanedesk::DevUpdateParam> vecOrders(static_cast<size_t>(iCount));
    for (int i = 0; i < iCount; ++i) {
        orvanedesk::DevUpdateParam& stOrder = vecOrders[static_cast<size_t>(i)];
        stOrder.strGUID = "GUID-" + std::to_string(i);
        stOrder.strName = "device " + std::to_string(i);
        stOrder.strUpdatePackageName = "fw-" + std::to_string(i);
        stOrder.strUpdatePackagePath = "/pkg/fw-" + std::to_string(i);
        // Starts below zero, so three orders carry -1, 0 and 1 and a round trip covers a negative
        // value too.
        stOrder.iStateFeedBack = i - 1;
    }
    return vecOrders;
}

// The token expected in requests whose builder takes no token from the caller. It is computed from
// no data with the same utility, so the tests do not fix its value.
std::string EmptyDataToken() {
    std::string strToken;
    Corvel::IdentifyUtil::GetTokenValue(nullptr, 0, strToken);
    return strToken;
}

// The entry elements under "Pack" of a written request.
size_t CountWrittenEntries(const std::shared_ptr<CMessage>& pMessage, const char* pszRecord, const char* pszEntry) {
    // Counts in the written document and not in the record, so an entry that is in the list but
    // lost by the writer is noticed. Other children of the record are ignored.
    CXmlTestDoc doc(pMessage->ToXml());
    xmlNodePtr pRecord = TamberTest::Child(TamberTest::Child(doc.Root(), "Pack"), pszRecord);
    size_t nCount = 0;
    for (const std::string& strName : TamberTest::ChildNames(pRecord)) {
        nCount += strName == pszEntry ? 1 : 0;
    }
    return nCount;
}

// The batch sizes add up to the number of entries, in the order of the requests. An empty list
// means that no request is built, not one request without entries.
struct BatchCase {
    int iEntries;
    std::vector<size_t> vecBatchSizes;
};

class AddDevicesBatches : public ::testing::TestWithParam<BatchCase> {};

TEST_P(AddDevicesBatches, AtMost500DevicesPerRequest) {
    const BatchCase& c = GetParam();
    const std::vector<orvanedesk::AddDeviceParam> vecDevices = MakeDevices(c.iEntries);
    const auto vecRequests = CProtocolHelper().BuildAddDevicesReqs(vecDevices, "token", "datakey", "secuid");
    // Has to be an ASSERT, because the loop indexes vecBatchSizes by request.
    ASSERT_EQ(vecRequests.size(), c.vecBatchSizes.size());
    // Collects the sequences of all requests; a repeated one would make the set smaller than the
    // request list.
    std::set<std::string> setSequences;
    size_t nFirst = 0;
    for (size_t i = 0; i < vecRequests.size(); ++i) {
        const Tamber::Message& stMessage = vecRequests[i]->GetMessage();
        EXPECT_EQ(vecRequests[i]->GetMeta().iType, Tamber::kTypeReq);
        EXPECT_EQ(vecRequests[i]->GetMeta().iCommand, Tamber::kCommandNotifyDeviceAdd);
        EXPECT_EQ(stMessage.Type, "REQ");
        EXPECT_EQ(stMessage.Command, "NOTIFY_DEVICE_ADD");
        EXPECT_EQ(stMessage.Token, "token");
        EXPECT_EQ(stMessage.DataRandomKey, "datakey");
        EXPECT_EQ(stMessage.SecuID, "secuid");
        setSequences.insert(stMessage.Sequence);
        // The cast gives null for a record of another type, so it checks the type and opens the
        // list at once.
        auto pRequest = std::dynamic_pointer_cast<Tamber::AddDevicesReq>(stMessage.Pack.Content);
        ASSERT_TRUE(pRequest);
        // The size must match before front() and back() are used, since both are undefined on an
        // empty list.
        ASSERT_EQ(pRequest->DeviceList.size(), c.vecBatchSizes[i]);
        EXPECT_EQ(pRequest->DeviceList.front()->Guid, vecDevices[nFirst].strGUID);
        // Checks that batches follow each other without gap or overlap. With 501 devices the first
        // request runs from GUID-0 to GUID-499; nFirst then becomes 500, and the second request
        // has GUID-500 as both its first and last entry.
        EXPECT_EQ(pRequest->DeviceList.back()->Guid, vecDevices[nFirst + c.vecBatchSizes[i] - 1].strGUID);
        EXPECT_EQ(CountWrittenEntries(vecRequests[i], "AddDevicesReq", "Device"), c.vecBatchSizes[i]);
        nFirst += c.vecBatchSizes[i];
    }
    EXPECT_EQ(setSequences.size(), vecRequests.size());
    EXPECT_EQ(setSequences.count(""), 0u);
}

// The sizes lie on both sides of the limit: 500 devices still fit in one request, while 501 need
// two. The test name is made from the count alone, so a count may appear only once in this list.
INSTANTIATE_TEST_SUITE_P(Cases, AddDevicesBatches,
                         ::testing::Values(BatchCase{0, {}}, BatchCase{1, {1}}, BatchCase{500, {500}},
                                           BatchCase{501, {500, 1}}, BatchCase{1000, {500, 500}}),
                         [](const ::testing::TestParamInfo<BatchCase>& info) {
                             return std::to_string(info.param.iEntries) + "Devices";
                         });

class UpdateOrderBatches : public ::testing::TestWithParam<BatchCase> {};

TEST_P(UpdateOrderBatches, AtMost100OrdersPerRequestEachWithItsOwnToken) {
    const BatchCase& c = GetParam();
    // The builder takes only the orders, so token, key and security id do not come from the
    // caller: the token is the one for empty data and the other two stay empty.
    const auto vecRequests = CProtocolHelper().BuildSetDevUpdateReqs(MakeOrders(c.iEntries));
    ASSERT_EQ(vecRequests.size(), c.vecBatchSizes.size());
    std::set<std::string> setSequences;
    for (size_t i = 0; i < vecRequests.size(); ++i) {
        const Tamber::Message& stMessage = vecRequests[i]->GetMessage();
        EXPECT_EQ(vecRequests[i]->GetMeta().iCommand, Tamber::kCommandSetDeviceUpdate);
        EXPECT_EQ(stMessage.Command, "SET_DEVICE_UPDATE");
        // The token has the same value in each request; what tells the requests apart is the
        // sequence.
        EXPECT_EQ(stMessage.Token, EmptyDataToken());
        EXPECT_EQ(stMessage.DataRandomKey, "");
        EXPECT_EQ(stMessage.SecuID, "");
        setSequences.insert(stMessage.Sequence);
        auto pRequest = std::dynamic_pointer_cast<Tamber::SetDevUpdateReqs>(stMessage.Pack.Content);
        ASSERT_TRUE(pRequest);
        EXPECT_EQ(pRequest->DevUpdateReqList.size(), c.vecBatchSizes[i]);
        EXPECT_EQ(CountWrittenEntries(vecRequests[i], "SetDevUpdateReqs", "DevUpdateReq"), c.vecBatchSizes[i]);
    }
    EXPECT_EQ(setSequences.size(), vecRequests.size());
}

// 250 orders give two full requests and a rest of 50, which shows that more than one full batch is
// handled.
INSTANTIATE_TEST_SUITE_P(Cases, UpdateOrderBatches,
                         ::testing::Values(BatchCase{0, {}}, BatchCase{100, {100}}, BatchCase{101, {100, 1}},
                                           BatchCase{250, {100, 100, 50}}),
                         [](const ::testing::TestParamInfo<BatchCase>& info) {
                             return std::to_string(info.param.iEntries) + "Orders";
                         });

// Devices are checked in the written XML, by element name, and orders in the record, by member. A
// renamed element therefore shows up in the first half and a swapped assignment in either.
TEST(ProtocolHelper, DeviceAndOrderFieldsAreMapped) {
    const auto vecAdd = CProtocolHelper().BuildAddDevicesReqs(MakeDevices(1), "t", "k", "s");
    ASSERT_EQ(vecAdd.size(), 1u);
    CXmlTestDoc doc(vecAdd[0]->ToXml());
    xmlNodePtr pDevice = TamberTest::Child(TamberTest::Child(TamberTest::Child(doc.Root(), "Pack"), "AddDevicesReq"), "Device");
    EXPECT_EQ(ParseXmlHelper::GetNodeString(TamberTest::Child(pDevice, "Name")), "device 0");
    EXPECT_EQ(ParseXmlHelper::GetNodeString(TamberTest::Child(pDevice, "Guid")), "GUID-0");
    EXPECT_EQ(ParseXmlHelper::GetNodeString(TamberTest::Child(pDevice, "UserName")), "user0");
    EXPECT_EQ(ParseXmlHelper::GetNodeString(TamberTest::Child(pDevice, "Pwd")), "pwd0");
    xmlNodePtr pNetworks = TamberTest::Child(pDevice, "Networks");
    // Comparing the whole list of child names proves that a device gets exactly one Network entry,
    // which holds its address and port.
    ASSERT_EQ(TamberTest::ChildNames(pNetworks), std::vector<std::string>{"Network"});
    xmlNodePtr pNetwork = TamberTest::Child(pNetworks, "Network");
    EXPECT_EQ(ParseXmlHelper::GetNodeString(TamberTest::Child(pNetwork, "Ip")), "10.0.0.5");
    EXPECT_EQ(ParseXmlHelper::GetNodeString(TamberTest::Child(pNetwork, "Port")), "8000");

    std::vector<orvanedesk::DevUpdateParam> vecOrders = MakeOrders(2);
    const auto vecSet = CProtocolHelper().BuildSetDevUpdateReqs(vecOrders);
    ASSERT_EQ(vecSet.size(), 1u);
    auto pSet = std::dynamic_pointer_cast<Tamber::SetDevUpdateReqs>(vecSet[0]->GetMessage().Pack.Content);
    ASSERT_TRUE(pSet);
    // The second order is used, so an entry filled from the wrong index would differ in name, GUID
    // and package.
    const Tamber::DevUpdateReq& stOrder = *pSet->DevUpdateReqList[1];
    EXPECT_EQ(stOrder.Name, vecOrders[1].strName);
    EXPECT_EQ(stOrder.Guid, vecOrders[1].strGUID);
    // MakeOrders sets no id, and the record's ID is expected to be 0.
    EXPECT_EQ(stOrder.ID, 0);
    EXPECT_EQ(stOrder.UpdatePackageName, vecOrders[1].strUpdatePackageName);
    EXPECT_EQ(stOrder.UpdatePackagPath, vecOrders[1].strUpdatePackagePath);
    EXPECT_EQ(stOrder.StateFeedBack, vecOrders[1].iStateFeedBack);
}

// 65535 is the largest port and has all 16 bits set; passed through a signed 16-bit type it would
// come out as -1.
TEST(ProtocolHelper, HighPortIsWrittenUnsigned) {
    std::vector<orvanedesk::AddDeviceParam> vecDevices = MakeDevices(1);
    vecDevices[0].stLoginInfo.usPort = 65535;
    const auto vecAdd = CProtocolHelper().BuildAddDevicesReqs(vecDevices, "", "", "");
    auto pRequest = std::dynamic_pointer_cast<Tamber::AddDevicesReq>(vecAdd.at(0)->GetMessage().Pack.Content);
    EXPECT_EQ(pRequest->DeviceList.at(0)->Networks.NetworkList.at(0)->Port, 65535);
}

TEST(ProtocolHelper, DeletionsTravelInOneRequest) {
    // An empty list gives null and not an empty request, so a caller must check the result before
    // using it.
    EXPECT_EQ(CProtocolHelper().BuildDelDevicesReq({}), nullptr);
    std::vector<std::string> vecGuids;
    // 2000 is well above the batch limits for devices (500) and orders (100), so any splitting of
    // deletions would show.
    for (int i = 0; i < 2000; ++i) {
        vecGuids.push_back("GUID-" + std::to_string(i));
    }
    const std::shared_ptr<CMessage> pMessage = CProtocolHelper().BuildDelDevicesReq(vecGuids);
    ASSERT_TRUE(pMessage);
    EXPECT_EQ(pMessage->GetMeta().iType, Tamber::kTypeReq);
    EXPECT_EQ(pMessage->GetMeta().iCommand, Tamber::kCommandNotifyDeviceDel);
    EXPECT_EQ(pMessage->GetMessage().Command, "NOTIFY_DEVICE_DEL");
    EXPECT_EQ(pMessage->GetMessage().Token, EmptyDataToken());
    auto pRequest = std::dynamic_pointer_cast<Tamber::DelDevicesReq>(pMessage->GetMessage().Pack.Content);
    ASSERT_TRUE(pRequest);
    ASSERT_EQ(pRequest->DeviceList.size(), 2000u);
    EXPECT_EQ(pRequest->DeviceList[1999]->Guid, "GUID-1999");
    // The caller supplies only GUIDs, so the name stays empty.
    EXPECT_EQ(pRequest->DeviceList[1999]->Name, "");
    EXPECT_EQ(CountWrittenEntries(pMessage, "DelDevicesReq", "Device"), 2000u);
}

TEST(ProtocolHelper, KeyRequestCopiesTheCallersRecord) {
    Tamber::DHShareKeyReq stRequest;
    stRequest.P = "P";
    stRequest.G = "02";
    stRequest.PublicKey = "AB";
    stRequest.SecuSID = "sid";
    stRequest.AESSupports = "AES128/ECB/NoPadding";
    const std::shared_ptr<CMessage> pMessage = CProtocolHelper().BuildExchangePublicKeyReq(stRequest, "tok");
    ASSERT_TRUE(pMessage);
    EXPECT_EQ(pMessage->GetMeta().iCommand, Tamber::kCommandExchangePublicKey);
    EXPECT_EQ(pMessage->GetMessage().Command, "EXCHANGE_PUBLICKEY");
    EXPECT_EQ(pMessage->GetMessage().Token, "tok");
    EXPECT_FALSE(pMessage->GetMessage().Sequence.empty());
    auto pRecord = std::dynamic_pointer_cast<Tamber::DHShareKeyReq>(pMessage->GetMessage().Pack.Content);
    ASSERT_TRUE(pRecord);
    EXPECT_TRUE(TamberTest::SameFields(*pRecord, stRequest));
}

// Every built request reads back with its codes and fields.
TEST(ProtocolHelper, BuiltRequestsReadBack) {
    std::vector<std::shared_ptr<CMessage>> vecMessages = CProtocolHelper().BuildAddDevicesReqs(MakeDevices(2), "t", "k", "s");
    const auto vecSet = CProtocolHelper().BuildSetDevUpdateReqs(MakeOrders(3));
    vecMessages.insert(vecMessages.end(), vecSet.begin(), vecSet.end());
    vecMessages.push_back(CProtocolHelper().BuildDelDevicesReq({"a", "b"}));
    vecMessages.push_back(CProtocolHelper().BuildExchangePublicKeyReq(Tamber::DHShareKeyReq(), "t"));
    for (const std::shared_ptr<CMessage>& pBuilt : vecMessages) {
        const std::shared_ptr<CMessage> pRead = CProtocolHelper().ParseMessage(pBuilt->ToXml());
        ASSERT_TRUE(pRead) << pBuilt->GetMessage().Command;
        EXPECT_EQ(pRead->GetMeta().iType, pBuilt->GetMeta().iType);
        EXPECT_EQ(pRead->GetMeta().iCommand, pBuilt->GetMeta().iCommand);
        EXPECT_TRUE(TamberTest::SameFields(pRead->GetMessage(), pBuilt->GetMessage()));
        // Written again, the read message gives the same document.
        const std::string strWritten = pBuilt->ToXml();
        EXPECT_EQ(pRead->ToXml(), strWritten);
        // Written for sending, the same document, and the records are gone.
        EXPECT_EQ(pBuilt->TakeXml(), strWritten);
        EXPECT_FALSE(pBuilt->GetMessage().Pack.Content);
    }
}

// Builds a received document by joining strings, with nothing escaped. The pack is meant to be
// XML, so it must be well formed, and type, command and sequence must not contain markup. An empty
// pack still leaves an empty Pack element.
std::string Received(const std::string& strType, const std::string& strCommand, const std::string& strPack,
                     const std::string& strSequence = "1") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Message version=\"v1.0\"><Sequence>" + strSequence +
           "</Sequence><Type>" + strType + "</Type><Token/><Command>" + strCommand + "</Command><Pack>" + strPack +
           "</Pack></Message>";
}

// A complete key answer; KeyAnswerFieldsAreRead relies on these exact values.
const char kKeyAnswer[] =
    "<DHShareKeyRsp><PublicKey>ABCD</PublicKey><TimeOut>30</TimeOut><SecuSID>server-id</SecuSID>"
    "<AESParam>x</AESParam></DHShareKeyRsp>";
// A status record. It serves as the answer to refused requests, and also as a pack that does not
// fit the message's command.
const char kRefusal[] = "<ResponseStatus><ErrorModule>1</ErrorModule><ErrorCode>10004</ErrorCode></ResponseStatus>";

// The record type is held by pointer because std::type_info cannot be copied; the object a typeid
// refers to lives until the program ends. The codes are expected even where no message results.
struct ParseCase {
    const char* pszName;
    std::string strText;
    const std::type_info* pRecordType;  // null: no message
    Tamber::MessageMetaCode stCodes;
};

void PrintTo(const ParseCase& c, std::ostream* pStream) { *pStream << c.pszName; }

Tamber::MessageMetaCode Codes(int32_t iType, int32_t iCommand) {
    Tamber::MessageMetaCode stCodes;
    stCodes.iType = iType;
    stCodes.iCommand = iCommand;
    return stCodes;
}

class ReceivedMessage : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ReceivedMessage, GetsThePackRecordOfItsTypeAndCommand) {
    const ParseCase& c = GetParam();
    // Codes are read on their own first, which also works for pairs that have no record, and are
    // then compared again in the parsed message.
    const Tamber::MessageMetaCode stCodes = CProtocolHelper().ParseMessageMeta(c.strText);
    EXPECT_EQ(stCodes.iType, c.stCodes.iType);
    EXPECT_EQ(stCodes.iCommand, c.stCodes.iCommand);
    const std::shared_ptr<CMessage> pMessage = CProtocolHelper().ParseMessage(c.strText);
    if (c.pRecordType == nullptr) {
        EXPECT_FALSE(pMessage);
        // Ends the case here, because everything below dereferences the message.
        return;
    }
    ASSERT_TRUE(pMessage);
    EXPECT_EQ(pMessage->GetMeta().iType, c.stCodes.iType);
    EXPECT_EQ(pMessage->GetMeta().iCommand, c.stCodes.iCommand);
    ASSERT_TRUE(pMessage->GetMessage().Pack.Content);
    const Tamber::IPackContent& stRecord = *pMessage->GetMessage().Pack.Content;
    EXPECT_EQ(typeid(stRecord), *c.pRecordType);
}

using namespace Tamber;
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceivedMessage,
    ::testing::Values(
        ParseCase{"KeyAnswer", Received("RSP", "EXCHANGE_PUBLICKEY", kKeyAnswer), &typeid(DHShareKeyRsp),
                  Codes(kTypeRsp, kCommandExchangePublicKey)},
        ParseCase{"KeyRefusal", Received("RSP", "EXCHANGE_PUBLICKEY", kRefusal), &typeid(ResponseStatus),
                  Codes(kTypeRsp, kCommandExchangePublicKey)},
        // The word elsewhere in a refusal does not make it a key answer.
        ParseCase{"RefusalMentioningKeyAnswerInAComment",
                  Received("RSP", "EXCHANGE_PUBLICKEY", std::string("<!-- DHShareKeyRsp -->") + kRefusal),
                  &typeid(ResponseStatus), Codes(kTypeRsp, kCommandExchangePublicKey)},
        ParseCase{"RefusalMentioningKeyAnswerInItsSequence",
                  Received("RSP", "EXCHANGE_PUBLICKEY", kRefusal, "DHShareKeyRsp"), &typeid(ResponseStatus),
                  Codes(kTypeRsp, kCommandExchangePublicKey)},
        ParseCase{"KeyAnswerOutsideThePack",
                  "<Message><Type>RSP</Type><Command>EXCHANGE_PUBLICKEY</Command><Other>" + std::string(kKeyAnswer) +
                      "</Other><Pack>" + kRefusal + "</Pack></Message>",
                  &typeid(ResponseStatus), Codes(kTypeRsp, kCommandExchangePublicKey)},
        // The codes are read as Type, then Command, from the first child on, whatever the
        // envelope's own reading finds.
        ParseCase{"TypeBeforeSequence",
                  "<Message><Type>RSP</Type><Sequence>1</Sequence><Command>NOTIFY_DEVICE_ADD</Command><Pack>" +
                      std::string(kRefusal) + "</Pack></Message>",
                  &typeid(ResponseStatus), Codes(kTypeRsp, kCommandNotifyDeviceAdd)},
        ParseCase{"TypeAfterCommand",
                  "<Message><Sequence>1</Sequence><Command>NOTIFY_DEVICE_ADD</Command><Type>RSP</Type><Pack>" +
                      std::string(kRefusal) + "</Pack></Message>",
                  nullptr, Codes(kTypeRsp, kCommandUnknown)},
        ParseCase{"KeyRequest", Received("REQ", "EXCHANGE_PUBLICKEY", ""), &typeid(DHShareKeyReq),
                  Codes(kTypeReq, kCommandExchangePublicKey)},
        ParseCase{"AddAnswer", Received("RSP", "NOTIFY_DEVICE_ADD", kRefusal), &typeid(ResponseStatus),
                  Codes(kTypeRsp, kCommandNotifyDeviceAdd)},
        ParseCase{"AddRequest", Received("REQ", "NOTIFY_DEVICE_ADD", ""), &typeid(AddDevicesReq),
                  Codes(kTypeReq, kCommandNotifyDeviceAdd)},
        ParseCase{"DelAnswer", Received("RSP", "NOTIFY_DEVICE_DEL", ""), &typeid(ResponseStatus),
                  Codes(kTypeRsp, kCommandNotifyDeviceDel)},
        ParseCase{"DelRequest", Received("REQ", "NOTIFY_DEVICE_DEL", ""), &typeid(DelDevicesReq),
                  Codes(kTypeReq, kCommandNotifyDeviceDel)},
        ParseCase{"UpdateAnswer", Received("RSP", "SET_DEVICE_UPDATE", ""), &typeid(ResponseStatus),
                  Codes(kTypeRsp, kCommandSetDeviceUpdate)},
        ParseCase{"UpdateRequest", Received("REQ", "SET_DEVICE_UPDATE", ""), &typeid(SetDevUpdateReqs),
                  Codes(kTypeReq, kCommandSetDeviceUpdate)},
        ParseCase{"InfosPost", Received("POST", "NOTIFY_DEVICE_NEEDUPDATE", ""), &typeid(DeviceUpdateInfosPost),
                  Codes(kTypePost, kCommandNotifyDeviceNeedUpdate)},
        ParseCase{"StatesPost", Received("POST", "NOTIFY_DEVICE_UPDATE_STATUS", ""), &typeid(NotifyDevUpdateStates),
                  Codes(kTypePost, kCommandNotifyDeviceUpdateStatus)},
        ParseCase{"PostOfARequestCommand", Received("POST", "NOTIFY_DEVICE_ADD", ""), nullptr,
                  Codes(kTypePost, kCommandNotifyDeviceAdd)},
        ParseCase{"RequestOfAPostCommand", Received("REQ", "NOTIFY_DEVICE_NEEDUPDATE", ""), nullptr,
                  Codes(kTypeReq, kCommandNotifyDeviceNeedUpdate)},
        ParseCase{"AnswerToAPost", Received("RSP", "NOTIFY_DEVICE_UPDATE_STATUS", ""), nullptr,
                  Codes(kTypeRsp, kCommandNotifyDeviceUpdateStatus)},
        ParseCase{"PostOfKeyExchange", Received("POST", "EXCHANGE_PUBLICKEY", kKeyAnswer), nullptr,
                  Codes(kTypePost, kCommandExchangePublicKey)},
        ParseCase{"LowerCaseType", Received("rsp", "EXCHANGE_PUBLICKEY", kKeyAnswer), nullptr,
                  Codes(kTypeUnknown, kCommandExchangePublicKey)},
        ParseCase{"CommandPrefix", Received("RSP", "NOTIFY_DEVICE", ""), nullptr, Codes(kTypeRsp, kCommandUnknown)},
        ParseCase{"CommandWithSpace", Received("RSP", "NOTIFY_DEVICE_ADD ", ""), nullptr,
                  Codes(kTypeRsp, kCommandUnknown)},
        ParseCase{"OtherRoot", "<Envelope><Type>RSP</Type></Envelope>", nullptr, Codes(0, 0)},
        ParseCase{"Empty", "", nullptr, Codes(0, 0)}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.pszName; });

// An unrelated element stands before the key answer, so the record has to be found among the
// children of Pack and not just taken from the first one.
TEST(ProtocolHelper, KeyAnswerFieldsAreRead) {
    const std::shared_ptr<CMessage> pMessage =
        CProtocolHelper().ParseMessage(Received("RSP", "EXCHANGE_PUBLICKEY", std::string("<Other/>") + kKeyAnswer));
    ASSERT_TRUE(pMessage);
    auto pAnswer = std::dynamic_pointer_cast<DHShareKeyRsp>(pMessage->GetMessage().Pack.Content);
    ASSERT_TRUE(pAnswer);
    EXPECT_EQ(pAnswer->PublicKey, "ABCD");
    EXPECT_EQ(pAnswer->TimeOut, 30);
    EXPECT_EQ(pAnswer->SecuSID, "server-id");
    EXPECT_EQ(pAnswer->AESParam, "x");
}

// The pair selects NotifyDevUpdateStates although the pack holds a ResponseStatus. The result is a
// message with an empty list and not null, so a non-null message does not prove that the sender
// supplied the expected record.
TEST(ProtocolHelper, PackWithoutTheExpectedRecordGivesDefaults) {
    const std::shared_ptr<CMessage> pMessage =
        CProtocolHelper().ParseMessage(Received("POST", "NOTIFY_DEVICE_UPDATE_STATUS", kRefusal));
    ASSERT_TRUE(pMessage);
    auto pPost = std::dynamic_pointer_cast<NotifyDevUpdateStates>(pMessage->GetMessage().Pack.Content);
    ASSERT_TRUE(pPost);
    EXPECT_TRUE(pPost->DevUpdateStateList.empty());
}

TEST(ProtocolHelper, TextThatIsNotXmlIsLoggedOnce) {
    TamberTest::CLogCapture logs;
    EXPECT_FALSE(CProtocolHelper().ParseMessage("<Message><Type>RSP"));
    // The two counts together show that the failure is logged once by TParseXmlDoc and not
    // reported again further up.
    EXPECT_EQ(logs.Count(CLog::kError, "TParseXmlDoc"), 1u);
    EXPECT_EQ(logs.Lines().size(), 1u);
}

// The text is well formed and both names are known, only their combination has no record. The
// result is null without a log entry, unlike text that cannot be parsed, so a caller that wants a
// trace has to write it.
TEST(ProtocolHelper, UnknownPairIsNotLogged) {
    TamberTest::CLogCapture logs;
    EXPECT_FALSE(CProtocolHelper().ParseMessage(Received("POST", "NOTIFY_DEVICE_ADD", "")));
    EXPECT_TRUE(logs.Lines().empty());
}

// Sets the local code page for one test and puts the default back.
class CLocalCodePage {
public:
    explicit CLocalCodePage(const char* pszCodePage) { Corvel::CodePage::SetLocalCodePage(pszCodePage); }
    ~CLocalCodePage() { Corvel::CodePage::SetLocalCodePage("UTF-8"); }
    CLocalCodePage(const CLocalCodePage&) = delete;
    CLocalCodePage& operator=(const CLocalCodePage&) = delete;
};

// The text of the named child of the iEntry-th entry element under the request's record.
std::string WrittenEntryField(const std::string& strXml, const char* pszRecord, const char* pszEntry, size_t nEntry,
                              const char* pszField) {
    CXmlTestDoc doc(strXml);
    xmlNodePtr pEntry = TamberTest::Child(TamberTest::Child(TamberTest::Child(doc.Root(), "Pack"), pszRecord), pszEntry);
    for (size_t i = 0; i < nEntry && pEntry != nullptr; ++i) {
        pEntry = pEntry->next;
        ParseXmlHelper::FindElement(pEntry, pszEntry);
    }
    return ParseXmlHelper::GetNodeString(TamberTest::Child(pEntry, pszField));
}

struct UnconvertibleCase {
    const char* pszName;
    const char* pszCodePage;
    std::string strLocalName;  // in the local code page, with something that has no UTF-8 form
    std::string strWireName;   // UTF-8, as written
};

void PrintTo(const UnconvertibleCase& c, std::ostream* pStream) { *pStream << c.pszName; }

class UnconvertibleName : public ::testing::TestWithParam<UnconvertibleCase> {};

// One name that does not convert costs that name its bad bytes, not the request its devices.
TEST_P(UnconvertibleName, RequestIsWrittenWholeWithTheNameReplaced) {
    const UnconvertibleCase& c = GetParam();
    CLocalCodePage codePage(c.pszCodePage);
    TamberTest::CLogCapture logs;

    std::vector<orvanedesk::AddDeviceParam> vecDevices = MakeDevices(500);
    vecDevices[250].strName = c.strLocalName;
    const auto vecAdd = CProtocolHelper().BuildAddDevicesReqs(vecDevices, "t", "k", "s");
    ASSERT_EQ(vecAdd.size(), 1u);
    const std::string strAdd = vecAdd[0]->ToXml();
    ASSERT_FALSE(strAdd.empty());
    EXPECT_EQ(CountWrittenEntries(vecAdd[0], "AddDevicesReq", "Device"), 500u);
    EXPECT_EQ(WrittenEntryField(strAdd, "AddDevicesReq", "Device", 250, "Name"), c.strWireName);
    EXPECT_EQ(WrittenEntryField(strAdd, "AddDevicesReq", "Device", 251, "Name"), "device 251");

    std::vector<orvanedesk::DevUpdateParam> vecOrders = MakeOrders(100);
    vecOrders[99].strName = c.strLocalName;
    const auto vecSet = CProtocolHelper().BuildSetDevUpdateReqs(vecOrders);
    ASSERT_EQ(vecSet.size(), 1u);
    EXPECT_EQ(CountWrittenEntries(vecSet[0], "SetDevUpdateReqs", "DevUpdateReq"), 100u);
    EXPECT_EQ(WrittenEntryField(vecSet[0]->ToXml(), "SetDevUpdateReqs", "DevUpdateReq", 99, "Name"), c.strWireName);
    EXPECT_TRUE(logs.Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnconvertibleName,
    ::testing::Values(UnconvertibleCase{"Utf8LatinByte", "UTF-8", "caf\xE9", "caf\xEF\xBF\xBD"},
                      UnconvertibleCase{"GbkCutCharacter", "GBK", "\xD6\xD0\xD6", "\xE4\xB8\xAD\xEF\xBF\xBD"},
                      UnconvertibleCase{"Cp1252UndefinedByte", "CP1252", "\x80 \x81", "\xE2\x82\xAC \xEF\xBF\xBD"}),
    [](const ::testing::TestParamInfo<UnconvertibleCase>& info) { return info.param.pszName; });

struct ReceivedNameCase {
    const char* pszName;
    const char* pszCodePage;
    std::string strWireName;   // UTF-8
    std::string strLocalName;  // as read
};

void PrintTo(const ReceivedNameCase& c, std::ostream* pStream) { *pStream << c.pszName; }

class ReceivedName : public ::testing::TestWithParam<ReceivedNameCase> {};

TEST_P(ReceivedName, ReadsWithEachCharacterWithoutALocalFormReplaced) {
    const ReceivedNameCase& c = GetParam();
    CLocalCodePage codePage(c.pszCodePage);
    const std::string strEntries = "<DeviceUpdateInfo><Name>" + c.strWireName +
                                   "</Name><Guid>G-1</Guid></DeviceUpdateInfo><DeviceUpdateInfo><Name>plain</Name>"
                                   "<Guid>G-2</Guid></DeviceUpdateInfo>";
    const std::shared_ptr<CMessage> pMessage = CProtocolHelper().ParseMessage(
        Received("POST", "NOTIFY_DEVICE_NEEDUPDATE", "<DeviceUpdateInfosPost>" + strEntries + "</DeviceUpdateInfosPost>"));
    ASSERT_TRUE(pMessage);
    auto pPost = std::dynamic_pointer_cast<DeviceUpdateInfosPost>(pMessage->GetMessage().Pack.Content);
    ASSERT_TRUE(pPost);
    ASSERT_EQ(pPost->DeviceUpdateInfoList.size(), 2u);
    EXPECT_EQ(pPost->DeviceUpdateInfoList[0]->Name, c.strLocalName);
    EXPECT_EQ(pPost->DeviceUpdateInfoList[0]->Guid, "G-1");
    EXPECT_EQ(pPost->DeviceUpdateInfoList[1]->Name, "plain");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReceivedName,
    ::testing::Values(
        ReceivedNameCase{"Latin1", "ISO-8859-1", "caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87", "caf\xE9 ??"},
        ReceivedNameCase{"Gbk", "GBK", "\xE4\xB8\xAD\xF0\x9F\x98\x80", "\xD6\xD0?"},
        ReceivedNameCase{"Utf8", "UTF-8", "caf\xC3\xA9", "caf\xC3\xA9"}),
    [](const ::testing::TestParamInfo<ReceivedNameCase>& info) { return info.param.pszName; });

// When even the replacing conversion cannot run, the lost request leaves an Error saying what it
// was, also when it was written for sending and its records were freed before the text.
TEST(ProtocolHelper, RequestThatCannotBeWrittenIsLoggedWithItsSize) {
    const std::pair<const char*, std::function<std::string(CMessage&)>> forms[] = {
        {"ToXml", [](CMessage& message) { return message.ToXml(); }},
        {"TakeXml", [](CMessage& message) { return message.TakeXml(); }}};
    for (const auto& form : forms) {
        TamberTest::CLogCapture logs;
        std::vector<orvanedesk::AddDeviceParam> vecDevices = MakeDevices(7);
        vecDevices[3].strName = "caf\xE9";
        const auto vecAdd = CProtocolHelper().BuildAddDevicesReqs(vecDevices, "t", "k", "s");
        ASSERT_EQ(vecAdd.size(), 1u);
        {
            CLocalCodePage codePage("NO-SUCH-CODE-PAGE");
            EXPECT_EQ(form.second(*vecAdd[0]), "") << form.first;
        }
        ASSERT_EQ(logs.Lines().size(), 1u) << form.first;
        EXPECT_TRUE(logs.Contains(CLog::kError, "Tamber", "REQ NOTIFY_DEVICE_ADD with 7 records"))
            << form.first << ": " << logs.Lines()[0].strText;
    }
}

// The work thread writes requests while the notification loop reads answers.
TEST(ProtocolHelper, BuildersAndParsersRunOnSeveralThreadsAtOnce) {
    const std::string strAnswer = Received("RSP", "EXCHANGE_PUBLICKEY", kKeyAnswer);
    // The threads only count wrong results; the check is made once, after all of them have ended.
    std::atomic<int> iWrong(0);
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < 4; ++t) {
        // The index is captured by value because the loop changes it while the threads run. The
        // rest is captured by reference, which holds because the threads are joined before those
        // locals go out of scope.
        vecThreads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                // Threads 0 and 2 build a request and read it back, while threads 1 and 3 read the
                // same answer text.
                if (t % 2 == 0) {
                    const auto vecRequests = CProtocolHelper().BuildAddDevicesReqs(MakeDevices(3), "t", "k", "s");
                    const auto pRead = CProtocolHelper().ParseMessage(vecRequests.at(0)->ToXml());
                    // The conditional binds more weakly than && and ==, so 0 is added only if the
                    // message was read and has the right command.
                    iWrong += pRead && pRead->GetMeta().iCommand == Tamber::kCommandNotifyDeviceAdd ? 0 : 1;
                } else {
                    const auto pRead = CProtocolHelper().ParseMessage(strAnswer);
                    iWrong += pRead && std::dynamic_pointer_cast<DHShareKeyRsp>(pRead->GetMessage().Pack.Content) ? 0 : 1;
                    // Failing parses run in between, so error handling on one thread overlaps with
                    // good parses on the others. Here a message, not null, counts as wrong.
                    iWrong += CProtocolHelper().ParseMessage("not XML") ? 1 : 0;
                }
            }
        });
    }
    for (std::thread& thread : vecThreads) {
        thread.join();
    }
    EXPECT_EQ(iWrong.load(), 0);
}

// Two calls must return the same address, and the shared object must be usable, which the deletion
// request shows.
TEST(ProtocolHelper, OneObjectThroughTheSingleton) {
    CProtocolHelper& first = Corvel::CSingleton<CProtocolHelper>::Instance();
    EXPECT_EQ(&first, &Corvel::CSingleton<CProtocolHelper>::Instance());
    EXPECT_TRUE(first.BuildDelDevicesReq({"a"}));
}

}  // namespace
