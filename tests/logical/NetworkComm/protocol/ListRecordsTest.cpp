/*
 * Checks the records that hold lists: devices to add or to delete, update orders, update infos and
 * update states. Lists are filled by hand or read from short documents, then written, read back
 * and compared. Entries are held by shared pointer, which gives two kinds of comparison:
 * operator== on lists asks for the same entry objects, while SameFields compares contents and is
 * the one to use after a round trip. Reading appends entries in document order, and within an
 * entry it seeks forward only, so swapped elements leave fields at their defaults.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "RecordFields.h"
#include "XmlTestDoc.h"
#include "logical/NetworkComm/protocol/AddDevicesReq.h"
#include "logical/NetworkComm/protocol/DelDevicesReq.h"
#include "logical/NetworkComm/protocol/DeviceUpdateInfosPost.h"
#include "logical/NetworkComm/protocol/NotifyDevUpdateStates.h"
#include "logical/NetworkComm/protocol/SetDevUpdateReqs.h"

namespace {

using TamberTest::CXmlTestDoc;
using TamberTest::SameFields;
using TamberTest::WriteAndRead;

std::shared_ptr<Tamber::AddDevicesReq::Device> MakeDevice(const std::string& strName, int iNetworks) {
    auto pDevice = std::make_shared<Tamber::AddDevicesReq::Device>();
    pDevice->Name = strName;
    pDevice->Guid = "G-" + strName;
    pDevice->UserName = "dXNlcg==";
    pDevice->Pwd = "";
    for (int i = 0; i < iNetworks; ++i) {
        auto pNetwork = std::make_shared<Tamber::Network>();
        pNetwork->Ip = "10.0.0." + std::to_string(i + 5);
        pNetwork->Port = i == 0 ? 65535 : INT32_MIN;
        pDevice->Networks.NetworkList.push_back(pNetwork);
    }
    return pDevice;
}

TEST(DeviceList, EmptyListIsAnElementWithoutChildren) {
    CXmlTestDoc doc(ParseXmlHelper::TGenerateXmlDoc(Tamber::AddDevicesReq(), ""));
    EXPECT_EQ(doc.Root()->children, nullptr);
    EXPECT_TRUE(Tamber::AddDevicesReq(doc.Root()).DeviceList.empty());
}

TEST(DeviceList, DevicesKeepTheirNetworksThroughWritingAndReading) {
    Tamber::AddDevicesReq stRequest;
    // The devices differ in their number of networks, so a network that ended up with a
    // neighbouring device would be noticed.
    for (int iNetworks : {0, 1, 2}) {
        stRequest.DeviceList.push_back(MakeDevice("dev" + std::to_string(iNetworks), iNetworks));
    }
    // SameFields is needed here: the entries read back are new objects, which operator== would
    // call unequal.
    EXPECT_TRUE(SameFields(WriteAndRead(stRequest), stRequest));
}

TEST(DeviceList, DeviceWithoutNetworksWritesAnEmptyNetworksElement) {
    CXmlTestDoc doc(ParseXmlHelper::TGenerateXmlDoc(*MakeDevice("a", 0), ""));
    xmlNodePtr pNetworks = TamberTest::Child(doc.Root(), "Networks");
    // The element has to be there even without networks; this check also keeps the next line from
    // following a null pointer.
    ASSERT_NE(pNetworks, nullptr);
    EXPECT_EQ(pNetworks->children, nullptr);
}

TEST(DeviceList, ElementsOutOfOrderAreNotSeen) {
    // "Networks" before "Pwd": the password is read and the networks are not; "Port" before
    // "Ip": the address is read and the port is not.
    CXmlTestDoc doc(
        "<Device><Name>n</Name><Guid>g</Guid><UserName>u</UserName>"
        "<Networks><Network><Port>80</Port><Ip>1.2.3.4</Ip></Network></Networks><Pwd>p</Pwd></Device>");
    // Finding "Pwd" moves the cursor past "Networks", so the whole network list is skipped. That
    // hides the swapped "Port" and "Ip" inside it, which is why they get a document of their own
    // below.
    const Tamber::AddDevicesReq::Device stDevice(doc.Root());
    EXPECT_EQ(stDevice.Pwd, "p");
    EXPECT_TRUE(stDevice.Networks.NetworkList.empty());

    CXmlTestDoc network("<Network><Port>80</Port><Ip>1.2.3.4</Ip></Network>");
    const Tamber::Network stNetwork(network.Root());
    EXPECT_EQ(stNetwork.Ip, "1.2.3.4");
    EXPECT_EQ(stNetwork.Port, 0);
}

// Only direct children of the root are entries. The device inside "Other" is not collected,
// because the search walks along siblings and does not descend.
TEST(DeviceList, EntriesBetweenOtherElementsAreAllCollectedInOrder) {
    CXmlTestDoc doc(
        "<AddDevicesReq><Device><Name>1</Name></Device><Other><Device><Name>nested</Name></Device></Other>"
        "<!-- c --><Device><Name>2</Name></Device></AddDevicesReq>");
    const Tamber::AddDevicesReq stRequest(doc.Root());
    ASSERT_EQ(stRequest.DeviceList.size(), 2u);
    EXPECT_EQ(stRequest.DeviceList[0]->Name, "1");
    EXPECT_EQ(stRequest.DeviceList[1]->Name, "2");
}

// The constructor reads two entries and ParseXmlNode adds two more behind them, giving a, b, a, b.
// A record that is to hold just one document's entries must therefore start out empty.
TEST(DeviceList, ReadingTwiceAppends) {
    CXmlTestDoc doc("<DelDevicesReq><Device><Guid>a</Guid></Device><Device><Guid>b</Guid></Device></DelDevicesReq>");
    Tamber::DelDevicesReq stRequest(doc.Root());
    stRequest.ParseXmlNode(doc.Root());
    ASSERT_EQ(stRequest.DeviceList.size(), 4u);
    EXPECT_EQ(stRequest.DeviceList[2]->Guid, "a");
    EXPECT_EQ(stRequest.DeviceList[3]->Guid, "b");
    EXPECT_EQ(stRequest.DeviceList[3]->Name, "");
}

TEST(DeviceList, CopiesShareEntriesAndSeparateReadsAreUnequal) {
    Tamber::AddDevicesReq stRequest;
    stRequest.DeviceList.push_back(MakeDevice("a", 1));
    Tamber::AddDevicesReq stCopy = stRequest;
    EXPECT_TRUE(stCopy == stRequest);
    // The copy has its own list but the same device objects, so a change made through one is seen
    // through the other.
    stCopy.DeviceList[0]->Name = "changed";
    EXPECT_EQ(stRequest.DeviceList[0]->Name, "changed");

    const std::string strText = ParseXmlHelper::TGenerateXmlDoc(stRequest, "");
    CXmlTestDoc first(strText);
    CXmlTestDoc second(strText);
    // The same text read twice gives equal contents in different objects, and so unequal records.
    EXPECT_FALSE(Tamber::AddDevicesReq(first.Root()) == Tamber::AddDevicesReq(second.Root()));
    // Equal contents in other objects are not the same entries, but empty lists are equal.
    EXPECT_FALSE(*Tamber::AddDevicesReq(first.Root()).DeviceList[0] == *MakeDevice("changed", 1));
    EXPECT_TRUE(Tamber::DelDevicesReq() == Tamber::DelDevicesReq());
}

// No ID is set on the order, yet the element is written with 0. The backslashes of the path need
// no escaping, and the negative StateFeedBack comes back with its sign.
TEST(UpdateOrders, IdIsAlwaysWrittenAndThePathGoesToItsElement) {
    auto pOrder = std::make_shared<Tamber::DevUpdateReq>();
    pOrder->Name = "cam";
    pOrder->UpdatePackagPath = "C:\\pkg\\fw.bin";
    pOrder->StateFeedBack = -3;
    Tamber::SetDevUpdateReqs stRequest;
    stRequest.DevUpdateReqList.push_back(pOrder);
    CXmlTestDoc doc(ParseXmlHelper::TGenerateXmlDoc(stRequest, ""));
    xmlNodePtr pEntry = TamberTest::Child(doc.Root(), "DevUpdateReq");
    EXPECT_EQ(ParseXmlHelper::GetNodeString(TamberTest::Child(pEntry, "ID")), "0");
    EXPECT_EQ(ParseXmlHelper::GetNodeString(TamberTest::Child(pEntry, "UpdatePackagPath")), "C:\\pkg\\fw.bin");
    const Tamber::SetDevUpdateReqs stRead(doc.Root());
    // The size is asserted first because the next line indexes the list.
    ASSERT_EQ(stRead.DevUpdateReqList.size(), 1u);
    EXPECT_TRUE(SameFields(*stRead.DevUpdateReqList[0], *pOrder));
}

// The first entry has all its elements and the second only its name and version.
TEST(UpdatePosts, InfosAreReadWithTheirHistory) {
    CXmlTestDoc doc(
        "<DeviceUpdateInfosPost>"
        "<DeviceUpdateInfo><Name>n1</Name><Guid>g1</Guid><ID>9</ID><UpdatePackageName>p</UpdatePackageName>"
        "<UpdateDescription>d</UpdateDescription><UpdatePackageVersion>v2</UpdatePackageVersion>"
        "<History><Language>2</Language><ConfigVersion>c</ConfigVersion><DevTypeName>t</DevTypeName>"
        "<FirmwareVersion>f</FirmwareVersion><BuildNumber>b</BuildNumber></History></DeviceUpdateInfo>"
        "<DeviceUpdateInfo><Name>n2</Name><UpdatePackageVersion>v3</UpdatePackageVersion></DeviceUpdateInfo>"
        "</DeviceUpdateInfosPost>");
    const Tamber::DeviceUpdateInfosPost stPost(doc.Root());
    ASSERT_EQ(stPost.DeviceUpdateInfoList.size(), 2u);
    const Tamber::DeviceUpdateInfo& stFirst = *stPost.DeviceUpdateInfoList[0];
    EXPECT_EQ(stFirst.Guid, "g1");
    EXPECT_EQ(stFirst.ID, 9);
    EXPECT_EQ(stFirst.UpdateDescription, "d");
    EXPECT_EQ(stFirst.UpdatePackageVersion, "v2");
    EXPECT_EQ(stFirst.History.Language, 2);
    EXPECT_EQ(stFirst.History.ConfigVersion, "c");
    EXPECT_EQ(stFirst.History.DevTypeName, "t");
    EXPECT_EQ(stFirst.History.FirmwareVersion, "f");
    EXPECT_EQ(stFirst.History.BuildNumber, "b");
    const Tamber::DeviceUpdateInfo& stSecond = *stPost.DeviceUpdateInfoList[1];
    EXPECT_EQ(stSecond.Name, "n2");
    EXPECT_EQ(stSecond.UpdatePackageVersion, "v3");
    // The second entry has no "History", so its history must equal a default one; nothing is
    // carried over from the entry before.
    EXPECT_TRUE(SameFields(stSecond.History, Tamber::History()));
}

// The search for "Progress" fails without moving the cursor, so "State" and "Error" behind it are
// still found and Progress stays 0.
TEST(UpdatePosts, StateWithoutProgressKeepsTheOtherFields) {
    CXmlTestDoc doc(
        "<NotifyDevUpdateStates><DevUpdateState><Name>n</Name><Guid>g</Guid><ID>1</ID>"
        "<UpdatePackageName>p</UpdatePackageName><State>3</State><Error>-2</Error></DevUpdateState>"
        "</NotifyDevUpdateStates>");
    const Tamber::NotifyDevUpdateStates stPost(doc.Root());
    ASSERT_EQ(stPost.DevUpdateStateList.size(), 1u);
    const Tamber::DevUpdateState& stState = *stPost.DevUpdateStateList[0];
    EXPECT_EQ(stState.Guid, "g");
    EXPECT_EQ(stState.UpdatePackageName, "p");
    EXPECT_EQ(stState.Progress, 0);
    EXPECT_EQ(stState.State, 3);
    EXPECT_EQ(stState.Error, -2);
}

// The history is part of the info by value, not by pointer: changing it in the copy leaves the
// original alone, and equality looks into its fields.
TEST(UpdatePosts, InfosWithAnotherHistoryAreUnequal) {
    Tamber::DeviceUpdateInfo stInfo;
    stInfo.Name = "a";
    Tamber::DeviceUpdateInfo stOtherHistory = stInfo;
    EXPECT_TRUE(stOtherHistory == stInfo);
    stOtherHistory.History.DevTypeName = "x";
    EXPECT_FALSE(stOtherHistory == stInfo);
}

}  // namespace
