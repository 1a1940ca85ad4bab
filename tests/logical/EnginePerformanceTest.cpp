// How long a large device list takes on the work thread, against what its encryption and XML
// writing cost alone. Built without sanitizers only: their timing says nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "EngineTest.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "logical/AddDevicesTask.h"
#include "logical/NetworkComm/protocol/AESAlgorithm.h"
#include "logical/NetworkComm/protocol/Base64.h"
#include "logical/NetworkComm/protocol/ProtocolHelper.h"

namespace TamberTest {
namespace {

using Clock = std::chrono::steady_clock;

// The test waits for 20 more frames a round, so this count works out at 500 devices a request.
// Changing it means changing both 20s there and the 10000 in the printed text.
const size_t kDevices = 10000;

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// The floor: two encryptions per device, then the 20 requests built and written.
double BaselineMs(const std::vector<orvanedesk::AddDeviceParam>& vecDevices) {
    // The clock starts before the key set-up and the copy of the list, so both count towards the
    // baseline.
    const Clock::time_point start = Clock::now();
    CAESAlgorithm aes(128, CAESAlgorithm::kModeECB);
    const unsigned char abyKey[16] = {1, 2, 3};
    aes.SetKeyAndIV(abyKey, 16, abyKey, 16);
    // Encryption replaces the texts in place, so it works on a copy; each round needs the plain
    // list again.
    std::vector<orvanedesk::AddDeviceParam> vecEncrypted(vecDevices);
    auto encrypt = [&](std::string& strText) {
        unsigned char abyCipher[1024] = {0};
        int32_t iLength = 0;
        aes.Encrypt(reinterpret_cast<const unsigned char*>(strText.data()), static_cast<int32_t>(strText.size()),
                    abyCipher, sizeof(abyCipher), &iLength);
        char* pszBase64 = nullptr;
        // Encodes just the iLength bytes that Encrypt reported, not the whole buffer. The result
        // is a heap string that the caller releases with free, after strText has taken its copy.
        base64_encode(abyCipher, iLength, &pszBase64);
        strText = pszBase64;
        std::free(pszBase64);
    };
    for (orvanedesk::AddDeviceParam& stDevice : vecEncrypted) {
        encrypt(stDevice.stLoginInfo.strUserName);
        encrypt(stDevice.stLoginInfo.strPassword);
    }
    // Adding up the sizes puts every request's XML to use, and the check below shows that the
    // timed loop wrote something.
    size_t nBytes = 0;
    for (const auto& pRequest : Tamber::CProtocolHelper().BuildAddDevicesReqs(vecEncrypted, "token", "key", "id")) {
        nBytes += pRequest->ToXml().size();
    }
    EXPECT_GT(nBytes, 0u);
    return Milliseconds(Clock::now() - start);
}

class EnginePerformanceTest : public CEngineTest {};

TEST_F(EnginePerformanceTest, LargeListCostsLittleMoreThanItsEncryptionAndXml) {
    ServerRef pServer = MakeServer();
    CServerEventRecorder events;
    pServer->AddObserver(&events);
    CFakeServerPeer peer;
    const int32_t iHandle = ConnectAndAgree(*pServer, peer, events);
    const std::vector<orvanedesk::AddDeviceParam> vecDevices = MakeDevices(kDevices);

    // Each side keeps its fastest of three rounds, which discards rounds slowed by other load on
    // the machine. The 1e9 start lets the first measurement replace it.
    double dBaselineMs = 1e9;
    double dEngineMs = 1e9;
    for (int iRound = 0; iRound < 3; ++iRound) {
        dBaselineMs = std::min(dBaselineMs, BaselineMs(vecDevices));
        // The transport keeps the frames of the key exchange and of earlier rounds, so each round
        // counts from here. With 1 frame before, the round waits for 21 and the next one for 41.
        const size_t nFramesBefore = m_transport.Frames(iHandle).size();
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().PostTask(
            new Tamber::details::CAddDevicesTask(pServer, vecDevices)));
        ASSERT_TRUE(m_transport.WaitForFrames(iHandle, nFramesBefore + 20));
        dEngineMs = std::min(dEngineMs, Milliseconds(Clock::now() - start));
        // The wait is satisfied by 20 or more frames; this check also catches a list split into
        // more requests, if the extra ones have been sent by now.
        ASSERT_EQ(m_transport.Frames(iHandle).size(), nFramesBefore + 20);
    }
    RecordProperty("baseline_ms", std::to_string(dBaselineMs));
    RecordProperty("engine_ms", std::to_string(dEngineMs));
    std::printf("10000 devices: engine %.1f ms, encryption and XML alone %.1f ms\n", dEngineMs, dBaselineMs);
    // The factor scales with the machine and the fixed 50 ms absorbs thread hand-over and waiting.
    // A baseline of 200 ms allows 350 ms, one of 10 ms allows 65 ms.
    EXPECT_LT(dEngineMs, dBaselineMs * 1.5 + 50.0);
    // The recorder is a local of this test, so the server has to drop its pointer before the scope
    // ends.
    pServer->RemoveObserverSync(&events);
}

}  // namespace
}  // namespace TamberTest
