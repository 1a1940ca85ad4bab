#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include "logical/NetworkComm/protocol/DHAlgorithm.h"
#include "logical/PollWait.h"
#include "support/Wait.h"

namespace TamberTest {

const char* const kDeviceUser = "device-admin";
const char* const kDevicePassword = "s3cret-pass";

void CServerEventRecorder::UpdateUpgradeServerState(const Param& stParam) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecEvents.push_back(stParam);
}

std::vector<CServerEventRecorder::Param> CServerEventRecorder::Events() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecEvents;
}

std::vector<int32_t> CServerEventRecorder::Types() const {
    std::vector<int32_t> vecTypes;
    for (const Param& stParam : Events()) {
        vecTypes.push_back(stParam.iType);
    }
    return vecTypes;
}

// Counts the matches since the last Clear, not since the call: with nCount 2, one event recorded
// earlier and one arriving now are enough. Types takes the lock for each look and releases it, so
// recording goes on between looks.
bool CServerEventRecorder::WaitForType(int32_t iType, size_t nCount) const {
    return WaitUntil([&] {
        size_t nSeen = 0;
        for (int32_t iSeen : Types()) {
            nSeen += iSeen == iType ? 1 : 0;
        }
        return nSeen >= nCount;
    });
}

void CServerEventRecorder::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecEvents.clear();
}

void CManagerEventRecorder::UpdateUpgradeServerManagerState(const Param& stParam) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecEvents.push_back(stParam);
}

std::vector<CManagerEventRecorder::Param> CManagerEventRecorder::Events() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecEvents;
}

void CManagerEventRecorder::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecEvents.clear();
}

CKeyWaitPolls::CKeyWaitPolls(int iFirstWaitMs, int iLaterWaitMs)
    : m_iFirstWaitMs(iFirstWaitMs), m_iLaterWaitMs(iLaterWaitMs) {
    Tamber::PollWait::SetHook([this](int iMs) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecAsked.push_back(iMs);
        return m_vecAsked.size() == 1 ? m_iFirstWaitMs : m_iLaterWaitMs;
    });
}

CKeyWaitPolls::~CKeyWaitPolls() { Tamber::PollWait::SetHook(nullptr); }

std::vector<int> CKeyWaitPolls::Asked() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecAsked;
}

void EnsureDHGroup(int iPrimeBits) {
    // The first caller in the process fixes the size; a later call with another iPrimeBits changes
    // nothing.
    static std::once_flag s_once;
    std::call_once(s_once, [iPrimeBits] { ASSERT_TRUE(g_pDHAlgorithm->GenerateParameters(iPrimeBits)); });
}

std::vector<orvanedesk::AddDeviceParam> MakeDevices(size_t nDevices) {
    std::vector<orvanedesk::AddDeviceParam> vecDevices(nDevices);
    for (size_t i = 0; i < nDevices; ++i) {
        vecDevices[i].strGUID = "DEVICE-" + std::to_string(i);
        vecDevices[i].strName = "camera " + std::to_string(i);
        // Last octet and port wrap at different lengths: device 250 has octet 0 again but port
        // 8250, and from device 1000 on the pairs repeat. The GUID and the name stay unique, so
        // tell devices apart by those.
        vecDevices[i].stLoginInfo.strAddress = "10.1.0." + std::to_string(i % 250);
        vecDevices[i].stLoginInfo.usPort = static_cast<uint16_t>(8000 + i % 1000);
        vecDevices[i].stLoginInfo.strUserName = kDeviceUser;
        vecDevices[i].stLoginInfo.strPassword = kDevicePassword;
    }
    return vecDevices;
}

}  // namespace TamberTest
