#pragma once

// The engine as the plug-in runs it, for tests of the host-facing objects: the plug-in
// database made by the host's check and emptied, host object 2 on a free loopback port, the
// manager initialised (which adds the local server "127.0.0.1"), the work thread running.
// The work thread starts after the manager, so the Diffie-Hellman group is not generated, and
// the notifications of the start have been delivered.

#include <gtest/gtest.h>

#include <string>

#include "HostTestSupport.h"
#include "support/LogCapture.h"
#include "logical/UpgradeServerManager.h"

namespace TamberTest {

class CHostEngineTest : public ::testing::Test {
protected:
    using ServerRef = Tamber::CUpgradeServerManager::ServerRef;

    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    static Tamber::CUpgradeServerManager& Manager();
    // The server that Init added.
    ServerRef LocalServer();
    // A second server on another free loopback port.
    ServerRef AddServer(const std::string& strName);

    // The switch that Init and every add give the servers.
    bool m_bEnabled = true;
    CTestHostConfig m_config;
    CLogCapture m_logs;
};

}  // namespace TamberTest
