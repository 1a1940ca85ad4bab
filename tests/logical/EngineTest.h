#pragma once

// The fixture of the engine tests on the fake transport: runs the work thread and connects
// servers through the fake.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "EngineTestSupport.h"
#include "FakeServerPeer.h"
#include "FakeTransport.h"
#include "foundation/ScopedRefPtr.h"
#include "logical/UpgradeServer.h"

namespace TamberTest {

class CEngineTest : public ::testing::Test {
public:
    using ServerRef = Corvel::CScopedRefPtr<Tamber::CUpgradeServer>;

    void SetUp() override;
    void TearDown() override;

    bool DrainWorkThread();
    ServerRef MakeServer(const std::string& strGUID = "SERVER-GUID-1", bool bEnabled = true);
    // Connects the server, reports the connection up and answers its key request; the handle.
    int32_t ConnectAndAgree(Tamber::CUpgradeServer& server, CFakeServerPeer& peer, CServerEventRecorder& events);

    CFakeTransport& m_transport = CFakeTransport::Instance();
};

// One server made by the fixture, with a recorder of its notifications and a server peer.
class CServerTest : public CEngineTest {
public:
    void SetUp() override;
    void TearDown() override;

    // Connects and reports the link up, with the key request sent but not answered; the handle.
    int32_t ConnectUnanswered();
    // A new server in place of the fixture's, on a reset transport.
    void RenewServer();

    ServerRef m_pServer;
    CServerEventRecorder m_events;
    CFakeServerPeer m_peer;
};

}  // namespace TamberTest
