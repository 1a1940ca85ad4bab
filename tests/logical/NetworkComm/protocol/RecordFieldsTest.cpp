/*
 * Checks that protocol records survive being written to XML and read back, and that the comparison
 * used for this check names the right field. The typed suite fills an envelope and a record of
 * each listed kind, writes them, parses the text into fresh objects and compares both sides with
 * SameFields. SameFields rests on ParseXmlHelper::FirstDifference, so the parameterised suite
 * tests that function directly: it builds two equal device messages, changes the second and
 * expects an exact path and pair of values. The last test covers pack records that have no field
 * list.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "RecordFields.h"
#include "logical/NetworkComm/protocol/AddDevicesReq.h"
#include "logical/NetworkComm/protocol/DHShareKeyReq.h"
#include "logical/NetworkComm/protocol/DHShareKeyRsp.h"
#include "logical/NetworkComm/protocol/DelDevicesReq.h"
#include "logical/NetworkComm/protocol/DeviceUpdateInfosPost.h"
#include "logical/NetworkComm/protocol/Message.h"
#include "logical/NetworkComm/protocol/NotifyDevUpdateStates.h"
#include "logical/NetworkComm/protocol/ParseXMLUtil.h"
#include "logical/NetworkComm/protocol/ResponseStatus.h"
#include "logical/NetworkComm/protocol/SetDevUpdateReqs.h"

namespace {

using TamberTest::Filled;
using TamberTest::SameFields;

struct FillCase {
    const char* pszName;
    std::string strText;
    int32_t iValue;
};

// The filler adds a running number to the text and moves the integer by it, with one counter for
// both. In "Largest", a text visited first becomes "x0" and an integer visited next INT32_MAX - 1.
// Positive bases count down and the others count up, so neither limit overflows.
const FillCase kFillCases[] = {
    {"Escapes", " <&\"'> ", -1000}, {"Empty", "", 0}, {"Largest", "x", INT32_MAX}, {"Smallest", "y", INT32_MIN}};

template <class Record>
class PackRecordInEnvelope : public ::testing::Test {};

using PackRecords =
    ::testing::Types<Tamber::DHShareKeyReq, Tamber::DHShareKeyRsp, Tamber::ResponseStatus, Tamber::AddDevicesReq,
                     Tamber::DelDevicesReq, Tamber::SetDevUpdateReqs, Tamber::DeviceUpdateInfosPost,
                     Tamber::NotifyDevUpdateStates>;
// googletest calls GetName for each type in the list, so a failing test shows the record's node
// name instead of a bare index.
struct PackRecordName {
    template <class Record>
    static std::string GetName(int /*iIndex*/) {
        return Record().GetNodeName();
    }
};
TYPED_TEST_SUITE(PackRecordInEnvelope, PackRecords, PackRecordName);

// Every field of the envelope, of the record and of its entries, each with a value of its own.
TYPED_TEST(PackRecordInEnvelope, EveryFieldIsReadBackAsWritten) {
    for (const FillCase& c : kFillCases) {
        SCOPED_TRACE(c.pszName);
        // Filled leaves the pack empty, because the filler's overload for Pack does nothing; the
        // record is therefore filled separately and attached on the next line.
        Tamber::Message stWritten = Filled<Tamber::Message>(c.strText, c.iValue);
        stWritten.Pack.Content = std::make_shared<TypeParam>(Filled<TypeParam>(c.strText, c.iValue));
        Tamber::Message stRead;
        stRead.Pack.Content = std::make_shared<TypeParam>();
        const std::string strText = ParseXmlHelper::TGenerateXmlDoc(stWritten, "v1.0");
        // A failed parse ends the test for this record type, leaving later fill cases unrun, while
        // a mere difference in the fields lets the loop go on.
        ASSERT_TRUE(ParseXmlHelper::TParseXmlDoc(stRead, strText, "Message"));
        EXPECT_TRUE(SameFields(stRead, stWritten));
    }
}

// An envelope holding one device with one network, made anew for each side.
Tamber::Message DeviceMessage() {
    // New objects on each call matter: a copied Message would share its pack record through the
    // shared pointer, so a change to one side would show on both and no difference would be found.
    auto pNetwork = std::make_shared<Tamber::Network>();
    pNetwork->Ip = "10.0.0.5";
    pNetwork->Port = 80;
    auto pDevice = std::make_shared<Tamber::AddDevicesReq::Device>();
    pDevice->Name = "cam";
    pDevice->Networks.NetworkList.push_back(pNetwork);
    auto pRequest = std::make_shared<Tamber::AddDevicesReq>();
    pRequest->DeviceList.push_back(pDevice);
    Tamber::Message stMessage;
    stMessage.Sequence = "1";
    stMessage.Pack.Content = pRequest;
    return stMessage;
}

// Needs a message whose pack still holds an AddDevicesReq: content of another kind makes the
// reference cast throw std::bad_cast, and an empty pack must not be dereferenced.
Tamber::AddDevicesReq& Request(Tamber::Message& stMessage) {
    return dynamic_cast<Tamber::AddDevicesReq&>(*stMessage.Pack.Content);
}

struct DifferenceCase {
    const char* pszName;
    std::function<void(Tamber::Message&)> fChange;
    std::string strDifference;
};

// Found by googletest through argument-dependent lookup, so the parameter prints as its case name
// rather than as raw bytes.
void PrintTo(const DifferenceCase& c, std::ostream* pStream) { *pStream << c.pszName; }

class FirstDifference : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(FirstDifference, NamesTheFirstFieldThatDiffers) {
    const Tamber::Message stFirst = DeviceMessage();
    Tamber::Message stSecond = DeviceMessage();
    // Only the second message changes, so the original value stands on the left of each expected
    // text, as in "80 vs 81".
    GetParam().fChange(stSecond);
    EXPECT_EQ(ParseXmlHelper::FirstDifference(stFirst, stSecond), GetParam().strDifference);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstDifference,
    ::testing::Values(
        // Equal contents in other objects.
        DifferenceCase{"None", [](Tamber::Message&) {}, ""},
        DifferenceCase{"Text", [](Tamber::Message& m) { m.Sequence = "2"; }, "Sequence: \"1\" vs \"2\""},
        DifferenceCase{"IntegerOfANestedEntry",
                       [](Tamber::Message& m) { Request(m).DeviceList[0]->Networks.NetworkList[0]->Port = 81; },
                       "Pack.AddDevicesReq.Device[0].Networks.Network[0].Port: 80 vs 81"},
        DifferenceCase{"EntryCount",
                       [](Tamber::Message& m) {
                           Request(m).DeviceList.push_back(std::make_shared<Tamber::AddDevicesReq::Device>());
                       },
                       "Pack.AddDevicesReq.Device: 1 entry vs 2 entries"},
        DifferenceCase{"MissingEntry", [](Tamber::Message& m) { Request(m).DeviceList[0].reset(); },
                       "Pack.AddDevicesReq.Device[0]: an entry vs none"},
        DifferenceCase{"PackRecordKind",
                       [](Tamber::Message& m) { m.Pack.Content = std::make_shared<Tamber::ResponseStatus>(); },
                       "Pack: AddDevicesReq vs ResponseStatus"},
        DifferenceCase{"NoPackRecord", [](Tamber::Message& m) { m.Pack.Content.reset(); },
                       "Pack: AddDevicesReq vs none"},
        DifferenceCase{"EarliestOfTwo",
                       [](Tamber::Message& m) {
                           // The device name is changed first, yet SecuID is expected: the report
                           // follows the order of the field lists, not the order of the edits.
                           Request(m).DeviceList[0]->Name = "other";
                           m.SecuID = "x";
                       },
                       "SecuID: \"\" vs \"x\""}),
    [](const ::testing::TestParamInfo<DifferenceCase>& info) { return info.param.pszName; });

// A pack record that the comparison has no field list for.
struct CUnlistedRecord : public Tamber::IPackContent {
    void ParseXmlNode(xmlNodePtr /*pNode*/) override {}
    xmlNodePtr BuildXmlNode() const override { return nullptr; }
    std::string GetNodeName() const override { return "Unlisted"; }
};

// Both records are of the same kind and have the same node name, but nothing tells whether their
// contents match, so the comparison must report them. Once the packs share one object, the result
// is empty. The parameterised suite is registered as Cases/FirstDifference, so this plain TEST
// does not clash with its fixture.
TEST(FirstDifference, PackRecordsWithoutAFieldListAreNeverEqualUnlessTheSame) {
    Tamber::Message stFirst;
    stFirst.Pack.Content = std::make_shared<CUnlistedRecord>();
    Tamber::Message stSecond;
    stSecond.Pack.Content = std::make_shared<CUnlistedRecord>();
    EXPECT_EQ(ParseXmlHelper::FirstDifference(stFirst, stSecond), "Pack: records of a kind without a field list");
    stSecond.Pack = stFirst.Pack;
    EXPECT_EQ(ParseXmlHelper::FirstDifference(stFirst, stSecond), "");
}

}  // namespace
