/*
 * Checks the XML text of the message envelope and of the records it carries, in both directions.
 * Writing is compared with a whole expected document and with the child element names of default
 * records. Reading is driven by small hand-written documents in which elements are left out,
 * repeated or swapped; since readers seek forward only, such a swap decides which fields keep
 * their defaults. ReadEnvelope puts an empty record of the wanted kind into Pack.Content first,
 * and the pack is read into that same object, so a test inspects the result through its own
 * pointer. The last test covers equality and sharing of the pack record.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RecordFields.h"
#include "XmlTestDoc.h"
#include "logical/NetworkComm/protocol/AddDevicesReq.h"
#include "logical/NetworkComm/protocol/CMessage.h"
#include "logical/NetworkComm/protocol/DHShareKeyReq.h"
#include "logical/NetworkComm/protocol/DHShareKeyRsp.h"
#include "logical/NetworkComm/protocol/DelDevicesReq.h"
#include "logical/NetworkComm/protocol/DeviceUpdateInfosPost.h"
#include "logical/NetworkComm/protocol/Message.h"
#include "logical/NetworkComm/protocol/MessageMeta.h"
#include "logical/NetworkComm/protocol/NotifyDevUpdateStates.h"
#include "logical/NetworkComm/protocol/ResponseStatus.h"
#include "logical/NetworkComm/protocol/SetDevUpdateReqs.h"

namespace {

using TamberTest::CXmlTestDoc;
using TamberTest::SameFields;

// One token and the element it must become. The expected side holds the whole element, not just
// its content, because an empty token is written as a self-closing tag.
struct EnvelopeTextCase {
    const char* pszName;
    std::string strToken;
    std::string strTokenElement;  // as it stands in the text
};

class EnvelopeText : public ::testing::TestWithParam<EnvelopeTextCase> {};

// Byte for byte, also for a document many times longer than the blocks the writer fills, with
// escapes falling across their edges.
TEST_P(EnvelopeText, IsWrittenAsThisText) {
    Tamber::Message stMessage;
    stMessage.Token = GetParam().strToken;
    // A default status is enough here: its two integers are written even when they are zero, while
    // empty strings in the envelope become empty elements.
    stMessage.Pack.Content = std::make_shared<Tamber::ResponseStatus>();
    const std::string strExpected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Message version=\"v1.0\">\n"
        "  <Sequence/>\n"
        "  <Type/>\n"
        "  " + GetParam().strTokenElement + "\n"
        "  <Command/>\n"
        "  <DataRandomKey/>\n"
        "  <SecuID/>\n"
        "  <Pack>\n"
        "    <ResponseStatus>\n"
        "      <ErrorModule>0</ErrorModule>\n"
        "      <ErrorCode>0</ErrorCode>\n"
        "    </ResponseStatus>\n"
        "  </Pack>\n"
        "</Message>\n";
    // The written text counts one zero byte at its end. It is appended as a string of explicit
    // length, because a literal "\0" would add nothing.
    EXPECT_EQ(Tamber::CMessage(Tamber::MessageMetaCode(), stMessage).ToXml(), strExpected + std::string(1, '\0'));
}

std::string Repeated(const std::string& strPart, size_t nTimes) {
    std::string strText;
    for (size_t i = 0; i < nTimes; ++i) {
        strText += strPart;
    }
    return strText;
}

// The long case repeats 6 characters 60000 times, 360000 in all. Each "&" grows to 5 characters
// and each "<" to 4, so a part becomes 13 characters and the element's content 780000.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvelopeText,
    ::testing::Values(EnvelopeTextCase{"Default", "", "<Token/>"},
                      EnvelopeTextCase{"LongerThanSeveralBlocks", Repeated("ab&c<d", 60000),
                                       "<Token>" + Repeated("ab&amp;c&lt;d", 60000) + "</Token>"}),
    [](const ::testing::TestParamInfo<EnvelopeTextCase>& info) { return info.param.pszName; });

// fWrite is a function, so the record is written while the test runs and not while the case list
// is built.
struct OrderCase {
    const char* pszName;
    std::function<std::string()> fWrite;
    std::vector<std::string> vecElements;
};

class RecordElementOrder : public ::testing::TestWithParam<OrderCase> {};

// The whole list of names is compared, so an added, dropped or swapped element fails. The order
// matters because the readers seek forward only: an element written too early would be passed over
// and its field would keep the default.
TEST_P(RecordElementOrder, IsTheWireOrder) {
    CXmlTestDoc doc(GetParam().fWrite());
    ASSERT_TRUE(doc.IsParsed());
    EXPECT_EQ(TamberTest::ChildNames(doc.Root()), GetParam().vecElements);
}

// Gives a function that writes a default-built Record. The empty version leaves out the root's
// version attribute.
template <class Record>
std::function<std::string()> Writer() {
    return [] { return ParseXmlHelper::TGenerateXmlDoc(Record(), ""); };
}

// Default records still write each of their elements, so the lists below are complete. "Networks"
// counts as one child even with no network in it, while a list record writes its entries directly
// under its root and so has no children when empty. Names are compared letter for letter,
// "UpdatePackagPath" included.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordElementOrder,
    ::testing::Values(
        OrderCase{"DHShareKeyReq", Writer<Tamber::DHShareKeyReq>(), {"P", "G", "PublicKey", "SecuSID", "AESSupports"}},
        OrderCase{"DHShareKeyRsp", Writer<Tamber::DHShareKeyRsp>(), {"PublicKey", "TimeOut", "SecuSID", "AESParam"}},
        OrderCase{"ResponseStatus", Writer<Tamber::ResponseStatus>(), {"ErrorModule", "ErrorCode"}},
        OrderCase{"Network", Writer<Tamber::Network>(), {"Ip", "Port"}},
        OrderCase{"AddDevice", Writer<Tamber::AddDevicesReq::Device>(), {"Name", "Guid", "UserName", "Pwd", "Networks"}},
        OrderCase{"DelDevice", Writer<Tamber::DelDevicesReq::Device>(), {"Name", "Guid"}},
        OrderCase{"DevUpdateReq", Writer<Tamber::DevUpdateReq>(),
                  {"Name", "Guid", "ID", "UpdatePackageName", "UpdatePackagPath", "StateFeedBack"}},
        OrderCase{"DeviceUpdateInfo", Writer<Tamber::DeviceUpdateInfo>(),
                  {"Name", "Guid", "ID", "UpdatePackageName", "UpdateDescription", "UpdatePackageVersion", "History"}},
        OrderCase{"History", Writer<Tamber::History>(),
                  {"Language", "ConfigVersion", "DevTypeName", "FirmwareVersion", "BuildNumber"}},
        OrderCase{"DevUpdateState", Writer<Tamber::DevUpdateState>(),
                  {"Name", "Guid", "ID", "UpdatePackageName", "Progress", "State", "Error"}},
        OrderCase{"EmptyList", Writer<Tamber::AddDevicesReq>(), {}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.pszName; });

// Name and document are both obtained through the IPackContent base, so this also shows that the
// calls reach the actual record. The two must agree, because a pack is read only from the element
// that bears its record's name.
TEST(PackRecord, NodeNamesAreTheElementNames) {
    const std::vector<std::pair<std::shared_ptr<Tamber::IPackContent>, std::string>> cases = {
        {std::make_shared<Tamber::DHShareKeyReq>(), "DHShareKeyReq"},
        {std::make_shared<Tamber::DHShareKeyRsp>(), "DHShareKeyRsp"},
        {std::make_shared<Tamber::ResponseStatus>(), "ResponseStatus"},
        {std::make_shared<Tamber::AddDevicesReq>(), "AddDevicesReq"},
        {std::make_shared<Tamber::DelDevicesReq>(), "DelDevicesReq"},
        {std::make_shared<Tamber::SetDevUpdateReqs>(), "SetDevUpdateReqs"},
        {std::make_shared<Tamber::DeviceUpdateInfosPost>(), "DeviceUpdateInfosPost"},
        {std::make_shared<Tamber::NotifyDevUpdateStates>(), "NotifyDevUpdateStates"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.first->GetNodeName(), c.second);
        CXmlTestDoc doc(ParseXmlHelper::TGenerateXmlDoc(*c.first, ""));
        EXPECT_STREQ(reinterpret_cast<const char*>(doc.Root()->name), c.second.c_str());
    }
}

TEST(PackRecord, KeyAnswerReadWithElementsOutOfOrder) {
    // "TimeOut" before "PublicKey" is not seen; a second "SecuSID" is passed over; comments,
    // white space and unknown elements change nothing.
    CXmlTestDoc doc(
        "<DHShareKeyRsp><TimeOut>30</TimeOut>\n <!-- c --> <PublicKey>AB</PublicKey><Extra>x</Extra>"
        "<SecuSID>first</SecuSID><SecuSID>second</SecuSID><AESParam>p</AESParam></DHShareKeyRsp>");
    const Tamber::DHShareKeyRsp stRsp(doc.Root());
    // The search for "PublicKey" has already moved past "TimeOut", and the next search goes on
    // from there. A search that finds nothing leaves the cursor where it was, so "SecuSID" and
    // "AESParam" are still found.
    EXPECT_EQ(stRsp.TimeOut, 0);
    EXPECT_EQ(stRsp.PublicKey, "AB");
    EXPECT_EQ(stRsp.SecuSID, "first");
    EXPECT_EQ(stRsp.AESParam, "p");
}

// The absent "ErrorModule" does not use up the cursor, so "ErrorCode" is found although it is the
// first child.
TEST(PackRecord, StatusWithOnlyTheCode) {
    CXmlTestDoc doc("<ResponseStatus><ErrorCode>10004</ErrorCode></ResponseStatus>");
    const Tamber::ResponseStatus stStatus(doc.Root());
    EXPECT_EQ(stStatus.ErrorModule, 0);
    EXPECT_EQ(stStatus.ErrorCode, 10004);
}

// Reading sets only the fields whose elements are present and resets nothing, so the 3 put in
// beforehand survives both an empty element and a null node.
TEST(PackRecord, ReaderOnAnEmptyOrNullElementKeepsTheFields) {
    Tamber::ResponseStatus stStatus;
    stStatus.ErrorModule = 3;
    CXmlTestDoc doc("<ResponseStatus/>");
    stStatus.ParseXmlNode(doc.Root());
    stStatus.ParseXmlNode(nullptr);
    EXPECT_EQ(stStatus.ErrorModule, 3);
}

// The envelope as the reader of each test case sees it.
Tamber::Message ReadEnvelope(const std::string& strText, std::shared_ptr<Tamber::IPackContent> pContent) {
    // The caller and the returned message share pContent. A failed read is reported by
    // EXPECT_TRUE, but the message is returned all the same.
    Tamber::Message stMessage;
    stMessage.Pack.Content = pContent;
    EXPECT_TRUE(ParseXmlHelper::TParseXmlDoc(stMessage, strText, "Message"));
    return stMessage;
}

// "Token" and "DataRandomKey" are absent from the middle of the sequence and "Pack" from its end.
// The fields after a gap are still read, and the status record stays as it was built.
TEST(Envelope, MissingFieldsKeepTheirDefaults) {
    auto pStatus = std::make_shared<Tamber::ResponseStatus>();
    const Tamber::Message stMessage = ReadEnvelope(
        "<Message><Sequence>s</Sequence><Type>RSP</Type><Command>NOTIFY_DEVICE_ADD</Command>"
        "<SecuID>id</SecuID></Message>",
        pStatus);
    EXPECT_EQ(stMessage.Sequence, "s");
    EXPECT_EQ(stMessage.Type, "RSP");
    EXPECT_EQ(stMessage.Token, "");
    EXPECT_EQ(stMessage.Command, "NOTIFY_DEVICE_ADD");
    EXPECT_EQ(stMessage.DataRandomKey, "");
    EXPECT_EQ(stMessage.SecuID, "id");
    EXPECT_TRUE(SameFields(*pStatus, Tamber::ResponseStatus()));
}

// A pack with some other record is no error: the read succeeds and the given record keeps its
// defaults. In the second half a comment and an unknown element stand before the right record and
// are passed over.
TEST(Envelope, PackReadsOnlyTheRecordOfItsOwnName) {
    auto pRsp = std::make_shared<Tamber::DHShareKeyRsp>();
    ReadEnvelope("<Message><Pack><ResponseStatus><ErrorCode>5</ErrorCode></ResponseStatus></Pack></Message>", pRsp);
    EXPECT_TRUE(SameFields(*pRsp, Tamber::DHShareKeyRsp()));

    auto pStatus = std::make_shared<Tamber::ResponseStatus>();
    ReadEnvelope(
        "<Message><Pack><!-- c --><Other/><ResponseStatus><ErrorCode>5</ErrorCode></ResponseStatus></Pack></Message>",
        pStatus);
    EXPECT_EQ(pStatus->ErrorCode, 5);
}

// "Type" is sought first, which takes the cursor beyond "Command"; the search for "Command" then
// starts after "Type" and finds nothing.
TEST(Envelope, MetaSeesTypeAndThenNoCommandWhenOrderIsSwapped) {
    CXmlTestDoc doc("<Message><Command>EXCHANGE_PUBLICKEY</Command><Type>RSP</Type></Message>");
    const Tamber::MessageMeta stMeta(doc.Root());
    EXPECT_EQ(stMeta.Type, "RSP");
    EXPECT_EQ(stMeta.Command, "");
}

TEST(Envelope, CopySharesThePackRecordAndSeparateReadsDoNot) {
    Tamber::Message stMessage;
    stMessage.Sequence = "1";
    stMessage.Pack.Content = std::make_shared<Tamber::ResponseStatus>();
    // Copying a message copies the pointer to its pack record, so both messages refer to one
    // ResponseStatus.
    const Tamber::Message stCopy = stMessage;
    EXPECT_TRUE(stCopy == stMessage);
    EXPECT_EQ(stCopy.Pack.Content, stMessage.Pack.Content);

    const std::string strText = ParseXmlHelper::TGenerateXmlDoc(stMessage, "v1.0");
    const Tamber::Message stFirst = ReadEnvelope(strText, std::make_shared<Tamber::ResponseStatus>());
    const Tamber::Message stSecond = ReadEnvelope(strText, std::make_shared<Tamber::ResponseStatus>());
    // Both reads yield the same texts, but each has a pack record of its own. Packs are equal only
    // when they hold the same object, so the messages differ.
    EXPECT_FALSE(stFirst == stSecond);
    EXPECT_TRUE(stFirst.Pack != stSecond.Pack);
    // This copy still shares the pack record, so the inequality comes from SecuID alone.
    Tamber::Message stOtherText = stCopy;
    stOtherText.SecuID = "x";
    EXPECT_FALSE(stOtherText == stMessage);
}

}  // namespace
