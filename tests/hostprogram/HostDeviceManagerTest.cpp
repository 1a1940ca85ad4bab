/*
 * Drives CHostDeviceManager through plain calls in place of a live connection: OnKeyExchanged and
 * OnUpdateInfos take the server object, OnUpdateStates just the server's GUID. What the manager
 * does in answer is read from the recording server, which keeps the arguments of each AddDevices
 * and UpgradeDevices call, and from GetCounts, a map keyed by server GUID. The order of the calls
 * matters, since an update counts as finished only if it was ordered first.
 */
#include "HostDeviceManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A server object that keeps what the host hands it.
class CRecordingServer : public orvanedesk::IAbstractUpgradeServer {
public:
    // The GUID is the key under which GetCounts files this server, so two servers in one test need
    // different ones.
    explicit CRecordingServer(const std::string& strGUID) : m_strGUID(strGUID) {}

    std::string GetGUID() override { return m_strGUID; }
    std::string GetName() override { return "server"; }
    std::string GetAddress() override { return "127.0.0.1"; }
    uint16_t GetPort() override { return 1; }
    bool IsConnected() override { return true; }
    bool IsKeyExchanged() override { return true; }
    Corvel::Error::ErrorCode GetConnectError() override { return {}; }
    orvanedesk::UpgradeServerInfo GetInfo() override { return {}; }
    // Keeps one entry per call instead of one flat list, so two sends of three devices can be told
    // from one send of six.
    bool AddDevices(const std::vector<orvanedesk::AddDeviceParam>& vecDevices) override {
        m_vecSent.push_back(vecDevices);
        return true;
    }
    bool DelDevices(const std::vector<std::string>&) override { return true; }
    // As with the device lists, the outer size is the number of calls and the inner size the
    // number of updates in one call.
    bool UpgradeDevices(const std::vector<orvanedesk::DevUpdateParam>& vecUpdates) override {
        m_vecOrdered.push_back(vecUpdates);
        return true;
    }
    bool AddObserver(orvanedesk::IAbstractUpgradeServerObserver*) override { return true; }
    bool RemoveObserver(orvanedesk::IAbstractUpgradeServerObserver*) override { return true; }
    bool RemoveObserverSync(orvanedesk::IAbstractUpgradeServerObserver*) override { return true; }

    std::vector<std::vector<orvanedesk::AddDeviceParam>> m_vecSent;
    std::vector<std::vector<orvanedesk::DevUpdateParam>> m_vecOrdered;

private:
    const std::string m_strGUID;
};

std::vector<orvanedesk::AddDeviceParam> Devices() {
    std::vector<orvanedesk::AddDeviceParam> vecDevices(3);
    const char* const apszGUIDs[] = {"AAAAAAAA-0000-0000-0000-000000000001", "AAAAAAAA-0000-0000-0000-000000000002",
                                     "AAAAAAAA-0000-0000-0000-00000000000C"};
    for (size_t uIndex = 0; uIndex < vecDevices.size(); ++uIndex) {
        vecDevices[uIndex].strGUID = apszGUIDs[uIndex];
        vecDevices[uIndex].strName = "device " + std::to_string(uIndex + 1);
        vecDevices[uIndex].stLoginInfo.strAddress = "192.0.2." + std::to_string(uIndex + 1);
    }
    return vecDevices;
}

orvanedesk::DevUpdateInfoParam Info(const std::string& strGUID, const std::string& strPackage) {
    orvanedesk::DevUpdateInfoParam stInfo;
    stInfo.strGUID = strGUID;
    // Differs from the names in Devices(), so an order that carries "device 3" shows that its name
    // came from the list and not from the server's report.
    stInfo.strName = "as the server calls it";
    stInfo.strUpdatePackageName = strPackage;
    return stInfo;
}

orvanedesk::DevUpdateStateParam State(const std::string& strGUID, int32_t iProgress) {
    orvanedesk::DevUpdateStateParam stState;
    stState.strGUID = strGUID;
    stState.iProgress = iProgress;
    return stState;
}

// The braced expectations in the tests read as sent, needing an update, ordered, finished: {0, 2,
// 2, 1} is nothing sent, two needed, two ordered and one of them at 100%.
bool SameCounts(const CHostDeviceManager::Counts& a, const CHostDeviceManager::Counts& b) {
    return a.uSent == b.uSent && a.uNeedingUpdate == b.uNeedingUpdate && a.uOrdered == b.uOrdered &&
           a.uFinished == b.uFinished;
}

TEST(HostDeviceManagerTest, EveryKeyAgreementGetsTheWholeList) {
    CHostDeviceManager manager(Devices(), "");
    CRecordingServer server("S1");
    // A server has no entry before its first callback, so at() would throw here.
    EXPECT_TRUE(manager.GetCounts().empty());
    manager.OnKeyExchanged(server);
    manager.OnKeyExchanged(server);
    ASSERT_EQ(server.m_vecSent.size(), 2u);
    for (const auto& vecSent : server.m_vecSent) {
        ASSERT_EQ(vecSent.size(), 3u);
        EXPECT_EQ(vecSent[2].strGUID, "AAAAAAAA-0000-0000-0000-00000000000C");
        EXPECT_EQ(vecSent[2].stLoginInfo.strAddress, "192.0.2.3");
    }
    // The count is of devices, not of transmissions: the list of three went out twice and the
    // result is still 3, not 6.
    EXPECT_TRUE(SameCounts(manager.GetCounts().at("S1"), {3, 0, 0, 0}));
}

// Each listed device once per server, with the package the server named and the host's path;
// devices the list does not hold are neither ordered nor counted.
TEST(HostDeviceManagerTest, OrdersEachListedDeviceThatNeedsAnUpdateOnce) {
    CHostDeviceManager manager(Devices(), "/srv/packages");
    CRecordingServer server("S1");
    CRecordingServer other("S2");
    // The lower-case GUID must match the third listed device, and the one starting with B matches
    // none, so the first order holds a single update.
    manager.OnUpdateInfos(server, {Info("aaaaaaaa-0000-0000-0000-00000000000c", "pkg-c"),
                                   Info("BBBBBBBB-0000-0000-0000-000000000009", "pkg-x")});
    // Names the third device again, now in upper case. It has been ordered already, so the second
    // order holds just the first device.
    manager.OnUpdateInfos(server, {Info("AAAAAAAA-0000-0000-0000-00000000000C", "pkg-c"),
                                   Info("AAAAAAAA-0000-0000-0000-000000000001", "pkg-a")});
    // What was ordered on S1 doesn't hold back S2: the same device is ordered there as well.
    manager.OnUpdateInfos(other, {Info("AAAAAAAA-0000-0000-0000-000000000001", "pkg-a")});

    ASSERT_EQ(server.m_vecOrdered.size(), 2u);
    ASSERT_EQ(server.m_vecOrdered[0].size(), 1u);
    const orvanedesk::DevUpdateParam& stOrder = server.m_vecOrdered[0][0];
    // The order carries the GUID as the list spells it, although the report that caused it was in
    // lower case.
    EXPECT_EQ(stOrder.strGUID, "AAAAAAAA-0000-0000-0000-00000000000C");
    EXPECT_EQ(stOrder.strName, "device 3");
    EXPECT_EQ(stOrder.strUpdatePackageName, "pkg-c");
    EXPECT_EQ(stOrder.strUpdatePackagePath, "/srv/packages");
    EXPECT_EQ(stOrder.iStateFeedBack, 1);
    ASSERT_EQ(server.m_vecOrdered[1].size(), 1u);
    EXPECT_EQ(server.m_vecOrdered[1][0].strGUID, "AAAAAAAA-0000-0000-0000-000000000001");
    ASSERT_EQ(other.m_vecOrdered.size(), 1u);
    // Two needed, not four: the repeated device counts once and the unlisted one not at all.
    // Nothing was sent because OnKeyExchanged was not called.
    EXPECT_TRUE(SameCounts(manager.GetCounts().at("S1"), {0, 2, 2, 0}));
    EXPECT_TRUE(SameCounts(manager.GetCounts().at("S2"), {0, 1, 1, 0}));
}

TEST(HostDeviceManagerTest, WithoutAPackagePathNothingIsOrdered) {
    CHostDeviceManager manager(Devices(), "");
    CRecordingServer server("S1");
    manager.OnUpdateInfos(server, {Info("AAAAAAAA-0000-0000-0000-000000000001", "pkg-a")});
    // No call at all is expected, not a call with an empty list. The need is still counted, which
    // gives {0, 1, 0, 0}.
    EXPECT_TRUE(server.m_vecOrdered.empty());
    EXPECT_TRUE(SameCounts(manager.GetCounts().at("S1"), {0, 1, 0, 0}));
}

// The end of the run: once, when the last update ordered on any server reaches 100%.
TEST(HostDeviceManagerTest, TheEndComesOnceEveryOrderedUpdateHasReached100) {
    CHostDeviceManager manager(Devices(), "/srv/packages");
    int iEnds = 0;
    manager.SetAllFinishedHandler([&iEnds] { ++iEnds; });
    CRecordingServer server("S1");
    CRecordingServer other("S2");
    const std::string strFirst = "AAAAAAAA-0000-0000-0000-000000000001";
    const std::string strSecond = "AAAAAAAA-0000-0000-0000-000000000002";

    // Progress before any order ends nothing, nor does that of a device never ordered.
    manager.OnUpdateStates("S1", {State(strFirst, 100)});
    manager.OnUpdateInfos(server, {Info(strFirst, "p"), Info(strSecond, "p")});
    manager.OnUpdateInfos(other, {Info(strFirst, "p")});
    // One of S1's two orders is finished here: the second device stands at 99, and the one ending
    // in C was not ordered, so its 100 doesn't count.
    manager.OnUpdateStates("S1", {State(strFirst, 100), State(strSecond, 99), State("AAAAAAAA-0000-0000-0000-00000000000C", 100)});
    // S2 has now finished everything it was given, but the handler must wait for the second device
    // on S1.
    manager.OnUpdateStates("S2", {State(strFirst, 100)});
    EXPECT_EQ(iEnds, 0);
    EXPECT_TRUE(SameCounts(manager.GetCounts().at("S1"), {0, 2, 2, 1}));

    manager.OnUpdateStates("S1", {State(strSecond, 100)});
    EXPECT_EQ(iEnds, 1);
    // A repeated 100 for a finished update must neither call the handler again nor raise the
    // finished count above 2.
    manager.OnUpdateStates("S1", {State(strSecond, 100)});
    EXPECT_EQ(iEnds, 1);
    EXPECT_TRUE(SameCounts(manager.GetCounts().at("S1"), {0, 2, 2, 2}));
    EXPECT_TRUE(SameCounts(manager.GetCounts().at("S2"), {0, 1, 1, 1}));
}

}  // namespace
