#pragma once

// What the engine tests share, on the fake and on the real transport: recorders of the host's
// notifications, the host's configuration, the shared group and the devices they send.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "orvanedesk/AddDeviceParam.h"
#include "orvanedesk/IAbstractUpgradeServerManagerObserver.h"
#include "orvanedesk/IAbstractUpgradeServerObserver.h"
#include "orvanedesk/IClientConfig.h"

namespace TamberTest {

class CServerEventRecorder : public orvanedesk::IAbstractUpgradeServerObserver {
public:
    void UpdateUpgradeServerState(const Param& stParam) override;
    std::vector<Param> Events() const;
    std::vector<int32_t> Types() const;
    bool WaitForType(int32_t iType, size_t nCount = 1) const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Param> m_vecEvents;
};

class CManagerEventRecorder : public orvanedesk::IAbstractUpgradeServerManagerObserver {
public:
    void UpdateUpgradeServerManagerState(const Param& stParam) override;
    std::vector<Param> Events() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Param> m_vecEvents;
};

// The host's configuration object and the service object that yields it.
class CFakeClientConfig : public orvanedesk::IClientConfig, public orvanedesk::IClientConfigProvider {
public:
    uint16_t GetLocalUpgradeServerPort() const override { return m_usPort.load(); }
    bool IsUpgradeServerEnabled() const override { return m_bEnabled.load(); }
    orvanedesk::IClientConfig* GetClientConfig() override { return this; }

    std::atomic<uint16_t> m_usPort{8090};
    std::atomic<bool> m_bEnabled{true};
};

// Takes the polls of the device lists' key wait over while it lives: records the length that
// each poll asks for and waits iFirstWaitMs in the first and iLaterWaitMs in every later one
// instead (0: not at all, so the test drives the wait; long: only a wake ends that poll).
class CKeyWaitPolls {
public:
    explicit CKeyWaitPolls(int iFirstWaitMs = 0, int iLaterWaitMs = 0);
    ~CKeyWaitPolls();
    CKeyWaitPolls(const CKeyWaitPolls&) = delete;
    CKeyWaitPolls& operator=(const CKeyWaitPolls&) = delete;

    std::vector<int> Asked() const;

private:
    const int m_iFirstWaitMs;
    const int m_iLaterWaitMs;
    mutable std::mutex m_mutex;
    std::vector<int> m_vecAsked;
};

// Generates the shared Diffie-Hellman group once per process.
void EnsureDHGroup(int iPrimeBits);

// The user name and password that the tests give every device; no log line may show them.
extern const char* const kDeviceUser;
extern const char* const kDevicePassword;
std::vector<orvanedesk::AddDeviceParam> MakeDevices(size_t nDevices);

}  // namespace TamberTest
