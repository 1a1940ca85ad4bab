// A server or a manager destroyed on another thread while one of its notifications runs on
// the loop: the destruction waits for that call, and the call still finds the owner whole.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "EngineTest.h"
#include "TestDatabase.h"
#include "foundation/PluginContext.h"
#include "foundation/Singleton.h"
#include "logical/UpgradeServerManager.h"
#include "support/Wait.h"

namespace TamberTest {
namespace {

// Stays in the first notification it is given until the owner's destruction has begun (the
// owner's queued calls read null), then reads the owner as a host's observer does.
class CHeldNotification {
public:
    template <class Owner>
    explicit CHeldNotification(Owner& owner)
        : m_isRevoked([pOwner = owner.GetMethodFactory().GetWeakPtr()] { return pOwner.get() == nullptr; }) {}

    // On the notification loop, from the observer's call.
    void Hold(const std::function<void()>& readOwner) {
        if (m_bEntered.exchange(true)) {
            return;
        }
        m_bSawDestruction = WaitUntil(m_isRevoked);
        readOwner();
        m_bDone = true;
    }

    bool WaitUntilHeld() const {
        return WaitUntil([this] { return m_bEntered.load(); });
    }

    // Runs the destruction on a thread of its own; whether the held call had ended when the
    // destruction returned.
    bool DestroyOnAnotherThread(const std::function<void()>& destroy) const {
        bool bDoneFirst = false;
        std::thread destroyer([&] {
            destroy();
            bDoneFirst = m_bDone.load();
        });
        destroyer.join();
        return bDoneFirst;
    }

    bool SawDestruction() const { return m_bSawDestruction.load(); }

private:
    const std::function<bool()> m_isRevoked;
    std::atomic<bool> m_bEntered{false};
    std::atomic<bool> m_bSawDestruction{false};
    std::atomic<bool> m_bDone{false};
};

class CServerObserver : public orvanedesk::IAbstractUpgradeServerObserver {
public:
    explicit CServerObserver(std::function<void(const Param&)> onCall) : m_onCall(std::move(onCall)) {}
    void UpdateUpgradeServerState(const Param& stParam) override { m_onCall(stParam); }

private:
    const std::function<void(const Param&)> m_onCall;
};

class CManagerObserver : public orvanedesk::IAbstractUpgradeServerManagerObserver {
public:
    explicit CManagerObserver(std::function<void(const Param&)> onCall) : m_onCall(std::move(onCall)) {}
    void UpdateUpgradeServerManagerState(const Param& stParam) override { m_onCall(stParam); }

private:
    const std::function<void(const Param&)> m_onCall;
};

orvanedesk::ServerInfo Loopback(uint16_t usPort) {
    orvanedesk::ServerInfo stInfo;
    stInfo.strAddress = "127.0.0.1";
    stInfo.usPort = usPort;
    return stInfo;
}

using OwnerDestructionTest = CEngineTest;

// The server's last reference goes on the test's thread while the loop delivers its
// ConnectFailed. The observer reads the name and looks at the client's handle only once the
// destruction has begun: both are still there.
TEST_F(OwnerDestructionTest, ServerWaitsForItsNotificationRunningOnTheLoop) {
    // Longer than a short-string buffer, so that a destroyed name is a freed heap block.
    const std::string strName = "a server with a name of more than fifteen bytes";
    ServerRef pServer(new Tamber::CUpgradeServer("SERVER-GUID-HELD", strName, Loopback(9100), false, true));
    Tamber::CUpgradeServer* const pRawServer = pServer.get();
    ASSERT_TRUE(pServer->Connect());
    const int32_t iHandle = m_transport.LastHandle();

    CHeldNotification held(*pServer);
    std::string strNameRead;
    bool bHandleDestroyedFirst = true;
    CServerObserver observer([&](const CServerObserver::Param&) {
        held.Hold([&] {
            bHandleDestroyedFirst = m_transport.IsDestroyed(iHandle);
            strNameRead = pRawServer->GetName();
        });
    });
    pServer->AddObserver(&observer);
    m_transport.Lose(iHandle);
    ASSERT_TRUE(held.WaitUntilHeld());

    EXPECT_TRUE(held.DestroyOnAnotherThread([&] { pServer = nullptr; }));
    EXPECT_TRUE(held.SawDestruction());
    EXPECT_FALSE(bHandleDestroyedFirst);
    EXPECT_EQ(strNameRead, strName);
    EXPECT_TRUE(m_transport.IsDestroyed(iHandle));
    EXPECT_TRUE(DrainNotifyLoop());
}

// A manager of the test's own, destroyed as the plug-in's is at unload, while the loop
// delivers its ServerAdded. The observer looks the server up as the host does on that
// notification once the destruction has begun: the manager still holds it.
class ManagerDestructionTest : public CEngineTest {
protected:
    void SetUp() override {
        CEngineTest::SetUp();
        std::string strReason;
        ASSERT_TRUE(CheckPluginDatabase(&strReason)) << strReason;
        ClearPluginDatabase();
        Corvel::CSingleton<Tamber::CPluginContext>::Instance().SetHostInterface2(&m_config);
    }
    void TearDown() override {
        Corvel::CSingleton<Tamber::CPluginContext>::Instance().Clear();
        ClearPluginDatabase();
        CEngineTest::TearDown();
    }

    CFakeClientConfig m_config;
};

TEST_F(ManagerDestructionTest, ManagerWaitsForItsNotificationRunningOnTheLoop) {
    auto pManager = std::make_unique<Tamber::CUpgradeServerManager>();
    Tamber::CUpgradeServerManager* const pRawManager = pManager.get();
    CHeldNotification held(*pManager);
    bool bServerFound = false;
    CManagerObserver observer([&](const CManagerObserver::Param& stParam) {
        held.Hold([&] { bServerFound = pRawManager->GetUpgradeServer(stParam.strGUID).get() != nullptr; });
    });
    pManager->AddObserver(&observer);
    ASSERT_TRUE(pManager->AddUpgradeServer("held", Loopback(9100), false));
    ASSERT_TRUE(held.WaitUntilHeld());

    EXPECT_TRUE(held.DestroyOnAnotherThread([&] { pManager.reset(); }));
    EXPECT_TRUE(held.SawDestruction());
    EXPECT_TRUE(bServerFound);
    EXPECT_TRUE(DrainNotifyLoop());
}

}  // namespace
}  // namespace TamberTest
