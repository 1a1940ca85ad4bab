#pragma once

// Helpers of the host-side tests (host objects, plug-in, host program). They link neither
// the plug-in's layers nor the module, so every test program of these folders can use them.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "orvanedesk/IAbstractUpgradeServerManagerObserver.h"
#include "orvanedesk/IAbstractUpgradeServerObserver.h"
#include "orvanedesk/IClientConfig.h"

namespace TamberTest {

// Makes the process's QCoreApplication on first use (timers and QProcess need one) and keeps
// it for the rest of the process. Call from the main thread.
void EnsureCoreApplication();

// A loopback port that nothing listened on a moment ago.
uint16_t FreeLoopbackPort();

// Host object 2 with values a test sets.
class CTestHostConfig : public orvanedesk::IClientConfigProvider, public orvanedesk::IClientConfig {
public:
    CTestHostConfig(uint16_t usPort = 0, bool bEnabled = true) : m_usPort(usPort), m_bEnabled(bEnabled) {}

    void Set(uint16_t usPort, bool bEnabled) {
        m_usPort = usPort;
        m_bEnabled = bEnabled;
    }

    orvanedesk::IClientConfig* GetClientConfig() override { return this; }
    uint16_t GetLocalUpgradeServerPort() const override { return m_usPort; }
    bool IsUpgradeServerEnabled() const override { return m_bEnabled; }

private:
    std::atomic<uint16_t> m_usPort;
    std::atomic<bool> m_bEnabled;
};

// Observers that keep every notification they receive (on the notification loop).
template <class Interface>
class CRecordingObserverBase : public Interface {
public:
    using Param = typename Interface::Param;

    std::vector<Param> Received() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecReceived;
    }

protected:
    void Record(const Param& stParam) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecReceived.push_back(stParam);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Param> m_vecReceived;
};

class CRecordingServerObserver : public CRecordingObserverBase<orvanedesk::IAbstractUpgradeServerObserver> {
public:
    void UpdateUpgradeServerState(const Param& stParam) override { Record(stParam); }
};

class CRecordingManagerObserver : public CRecordingObserverBase<orvanedesk::IAbstractUpgradeServerManagerObserver> {
public:
    void UpdateUpgradeServerManagerState(const Param& stParam) override { Record(stParam); }
};

}  // namespace TamberTest
