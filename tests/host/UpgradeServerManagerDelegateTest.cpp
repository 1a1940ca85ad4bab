#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostEngineTest.h"
#include "support/FailNothrowNew.h"
#include "support/Wait.h"
#include "host/UpgradeServerManagerDelegate.h"

namespace {

using orvanedesk::IAbstractUpgradeServer;
using orvanedesk::IAbstractUpgradeServerManager;
using orvanedesk::UpgradeServerInfo;

class UpgradeServerManagerDelegateTest : public TamberTest::CHostEngineTest {
protected:
    // The GUIDs of the manager's servers, in its order.
    std::vector<std::string> ManagerGUIDs() {
        std::vector<ServerRef> vecServers;
        Manager().GetAllUpgradeServers(vecServers);
        std::vector<std::string> vecGUIDs;
        for (const ServerRef& pServer : vecServers) {
            vecGUIDs.push_back(pServer->GetGUID());
        }
        return vecGUIDs;
    }

    Tamber::CUpgradeServerManagerDelegate m_delegate;
    // The tests call through the interface, as the host does. It is declared after m_delegate,
    // whose address it takes.
    IAbstractUpgradeServerManager* const m_pManager = &m_delegate;
};

TEST_F(UpgradeServerManagerDelegateTest, EveryManagerObjectAnswersTheSameConstants) {
    // A second delegate next to the fixture's: both must list the one local server, so the list
    // can't belong to a single delegate.
    Tamber::CUpgradeServerManagerDelegate other;
    for (IAbstractUpgradeServerManager* pManager : {m_pManager, static_cast<IAbstractUpgradeServerManager*>(&other)}) {
        orvanedesk::IBaseAbstractDeviceManager* pDeviceManager = pManager;
        EXPECT_EQ(pDeviceManager->GetDeviceType(), 5);
        EXPECT_EQ(pDeviceManager->GetPluginName(), "Tamber");
        EXPECT_EQ(pManager->GetFlags().iFlags, 1);
        std::vector<UpgradeServerInfo> vecInfo;
        EXPECT_TRUE(pManager->GetAllUpgradeServerInfo(vecInfo));
        EXPECT_EQ(vecInfo.size(), 1u);
    }
}

TEST_F(UpgradeServerManagerDelegateTest, InfoLookUpsStartFromAnEmptyRecord) {
    const ServerRef pLocal = LocalServer();
    ASSERT_TRUE(pLocal);
    // Every field differs from its default, so any field that a look-up leaves untouched is
    // noticed.
    const UpgradeServerInfo stStale("{stale}", "stale", "10.9.9.9", 99, true);

    UpgradeServerInfo stInfo = stStale;
    // A failed look-up clears the record as well; the caller doesn't get its old values back.
    EXPECT_FALSE(m_pManager->GetUpgradeServerInfo(stInfo, "{no such server}"));
    EXPECT_EQ(stInfo.strGUID, "");
    EXPECT_EQ(stInfo.strName, "");
    EXPECT_EQ(stInfo.strAddress, "");
    EXPECT_EQ(stInfo.usPort, 0);
    EXPECT_FALSE(stInfo.bConnected);

    // Made stale again for the successful case. bConnected starts as true and has to become false,
    // since the server has no connection.
    stInfo = stStale;
    ASSERT_TRUE(m_pManager->GetUpgradeServerInfo(stInfo, pLocal->GetGUID()));
    EXPECT_EQ(stInfo.strGUID, pLocal->GetGUID());
    EXPECT_EQ(stInfo.strName, "127.0.0.1");
    EXPECT_EQ(stInfo.strAddress, "127.0.0.1");
    EXPECT_EQ(stInfo.usPort, m_config.GetLocalUpgradeServerPort());
    EXPECT_FALSE(stInfo.bConnected);

    ASSERT_TRUE(AddServer("second"));
    // Three stale entries against two servers: appending would give five entries and overwriting
    // in place would leave three. Only a replaced list has the manager's two GUIDs in its order.
    std::vector<UpgradeServerInfo> vecInfo = {stStale, stStale, stStale};
    ASSERT_TRUE(m_pManager->GetAllUpgradeServerInfo(vecInfo));
    std::vector<std::string> vecGUIDs;
    for (const UpgradeServerInfo& stEntry : vecInfo) {
        vecGUIDs.push_back(stEntry.strGUID);
    }
    EXPECT_EQ(vecGUIDs, ManagerGUIDs());
}

TEST_F(UpgradeServerManagerDelegateTest, ServerObjectsAreNewForEachRequestAndBelongToTheCaller) {
    const ServerRef pSecond = AddServer("second");
    ASSERT_TRUE(pSecond);
    EXPECT_EQ(m_pManager->GetUpgradeServer("{no such server}"), nullptr);

    IAbstractUpgradeServer* pFirst = m_pManager->GetUpgradeServer(pSecond->GetGUID());
    IAbstractUpgradeServer* pAgain = m_pManager->GetUpgradeServer(pSecond->GetGUID());
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pAgain, nullptr);
    // Two requests for one GUID give two objects, and each needs its own release.
    EXPECT_NE(pFirst, pAgain);
    EXPECT_EQ(pFirst->GetGUID(), pSecond->GetGUID());
    EXPECT_EQ(pFirst->GetName(), "second");

    // The objects the vector held stay the caller's: they are neither released nor kept.
    std::vector<IAbstractUpgradeServer*> vecServers = {pFirst, pAgain};
    ASSERT_TRUE(m_pManager->GetAllUpgradeServers(vecServers));
    std::vector<std::string> vecGUIDs;
    for (IAbstractUpgradeServer* pServer : vecServers) {
        ASSERT_NE(pServer, nullptr);
        // pFirst and pAgain are still alive, so an equal pointer would mean that an old object was
        // handed out again.
        EXPECT_NE(pServer, pFirst);
        EXPECT_NE(pServer, pAgain);
        vecGUIDs.push_back(pServer->GetGUID());
        // The pointers in the vector are dead after this loop; only the GUIDs copied before the
        // release are used later.
        EXPECT_TRUE(m_pManager->ReleaseUpgradeServer(pServer));
    }
    EXPECT_EQ(vecGUIDs, ManagerGUIDs());
    // Still usable after the list call replaced the vector that held it, which shows that the call
    // didn't release it.
    EXPECT_EQ(pFirst->GetPort(), pSecond->GetPort());
    EXPECT_TRUE(m_pManager->ReleaseUpgradeServer(pFirst));
    EXPECT_TRUE(m_pManager->ReleaseUpgradeServer(pAgain));
    // Releasing null is accepted and reports success.
    EXPECT_TRUE(m_pManager->ReleaseUpgradeServer(nullptr));
}

// A server object that cannot be allocated: the list leaves it out rather than handing the
// host a null entry, and a single look-up answers null.
TEST_F(UpgradeServerManagerDelegateTest, ServerObjectsThatCannotBeMadeAreLeftOut) {
    ASSERT_TRUE(AddServer("second"));
    const std::vector<std::string> vecGUIDs = ManagerGUIDs();
    ASSERT_EQ(vecGUIDs.size(), 2u);

    std::vector<IAbstractUpgradeServer*> vecServers;
    {
        TamberTest::CFailNothrowNew failing;
        ASSERT_TRUE(m_pManager->GetAllUpgradeServers(vecServers));
        EXPECT_TRUE(failing.Failed());
    }
    ASSERT_EQ(vecServers.size(), 1u);
    ASSERT_NE(vecServers[0], nullptr);
    EXPECT_EQ(vecServers[0]->GetGUID(), vecGUIDs[1]);
    EXPECT_TRUE(m_pManager->ReleaseUpgradeServer(vecServers[0]));

    TamberTest::CFailNothrowNew failing;
    EXPECT_EQ(m_pManager->GetUpgradeServer(vecGUIDs[0]), nullptr);
    EXPECT_TRUE(failing.Failed());
}

TEST_F(UpgradeServerManagerDelegateTest, WithoutServersTheListsComeBackEmpty) {
    ASSERT_TRUE(Manager().DeleteUpgradeServer(LocalServer()->GetGUID()));
    // Two default entries, so an empty result proves that the list was cleared even with nothing
    // to put in.
    std::vector<UpgradeServerInfo> vecInfo(2);
    EXPECT_TRUE(m_pManager->GetAllUpgradeServerInfo(vecInfo));
    EXPECT_TRUE(vecInfo.empty());
    std::vector<IAbstractUpgradeServer*> vecServers = {nullptr, nullptr};
    EXPECT_TRUE(m_pManager->GetAllUpgradeServers(vecServers));
    EXPECT_TRUE(vecServers.empty());
}

TEST_F(UpgradeServerManagerDelegateTest, ObserversHearOfAddsAndDeletesUntilRemoved) {
    TamberTest::CRecordingManagerObserver observer;
    EXPECT_FALSE(m_pManager->AddObserver(nullptr));
    EXPECT_FALSE(m_pManager->RemoveObserver(nullptr));
    ASSERT_TRUE(m_pManager->AddObserver(&observer));

    // Taken before the delete, because LocalServer finds nothing afterwards.
    const std::string strLocal = LocalServer()->GetGUID();
    const ServerRef pSecond = AddServer("second");
    ASSERT_TRUE(pSecond);
    ASSERT_TRUE(Manager().DeleteUpgradeServer(strLocal));
    ASSERT_TRUE(TamberTest::DrainNotifyLoop());
    std::vector<TamberTest::CRecordingManagerObserver::Param> vecReceived = observer.Received();
    // One add and one delete, in the order they were made. The local server's own announcement
    // isn't among them: SetUp drained it before this observer was registered.
    ASSERT_EQ(vecReceived.size(), 2u);
    EXPECT_EQ(vecReceived[0].iType, orvanedesk::IAbstractUpgradeServerManagerObserver::ServerAdded);
    EXPECT_EQ(vecReceived[0].strGUID, pSecond->GetGUID());
    EXPECT_EQ(vecReceived[1].iType, orvanedesk::IAbstractUpgradeServerManagerObserver::ServerDeleted);
    EXPECT_EQ(vecReceived[1].strGUID, strLocal);

    ASSERT_TRUE(m_pManager->RemoveObserverSync(&observer));
    // A third notification would be recorded here if the observer were still registered.
    ASSERT_TRUE(Manager().DeleteUpgradeServer(pSecond->GetGUID()));
    ASSERT_TRUE(TamberTest::DrainNotifyLoop());
    EXPECT_EQ(observer.Received().size(), 2u);
}

}  // namespace
