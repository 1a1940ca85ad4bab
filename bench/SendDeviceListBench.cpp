// Benchmark 4: from the host's AddDevices call to the last of the 20 frames received by the
// loopback server, against the baselines of benchmarks 1 and 3 plus sending the same bytes
// with Boost.Beast alone to the same server.
#include <benchmark/benchmark.h>

#include "BeastSender.h"
#include "BenchContext.h"
#include "BenchData.h"
#include "DeviceListRound.h"
#include "EvpLoginEncryptor.h"
#include "LibxmlDeviceListWriter.h"
#include "corvel/GuidUtil.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "host/UpgradeServerDelegate.h"

namespace TamberBench {

namespace {

// Upper limit, in milliseconds, given to the untimed wait for the work thread between two
// iterations.
const int kIdleTimeoutMs = 30000;

// An iteration ends when the loopback server has the documents, not when AddDevices returns.
// Without a connected server the benchmark is skipped before its first iteration, so nothing is
// timed.
void SendPlugin(benchmark::State& state) {
    CBenchContext& context = CBenchContext::Instance();
    CConnectedServer* pConnected = context.Connected("SEND-BENCH");
    if (pConnected == nullptr) {
        state.SkipWithError("no key agreed with the loopback server");
        return;
    }
    Tamber::CUpgradeServerDelegate delegate(pConnected->Server());
    CLoopbackServer& server = context.Server();
    Tamber::CPluginWorkThread& workThread = Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance();
    size_t nBytes = 0;
    double dCpuMs = 0;
    for (auto _ : state) {
        const CDeviceListRound round(server);
        if (!delegate.AddDevices(context.Devices()) || !round.WaitForDocuments()) {
            // SkipWithError does not leave a range-for loop by itself, so the break is needed.
            state.SkipWithError("the device lists did not arrive");
            break;
        }
        // The byte count is overwritten, so its counter shows the last round alone. The CPU time
        // is summed and kAvgIterations divides it by the iterations: 30 ms over 3 iterations is
        // reported as 10.
        nBytes = round.Bytes();
        dCpuMs += round.CpuMs();
        // The task's clean-up after the last frame belongs to no iteration.
        state.PauseTiming();
        workThread.WaitForIdle(kIdleTimeoutMs);
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(nBytes);
    state.counters["process_cpu_ms"] = benchmark::Counter(dCpuMs, benchmark::Counter::kAvgIterations);
}

// The connection is opened before the loop, so its handshake is not measured. Encrypting, writing
// and sending are all inside the timed part.
void SendBaseline(benchmark::State& state) {
    CBenchContext& context = CBenchContext::Instance();
    CLoopbackServer& server = context.Server();
    CBeastSender sender(server.Port());
    if (!sender.IsOpen()) {
        state.SkipWithError("no connection to the loopback server");
        return;
    }
    const unsigned char abyShareKey[16] = {7, 1, 4, 2};
    CLibxmlDeviceListWriter::Envelope stEnvelope;
    stEnvelope.strToken = std::string(64, 'e');
    // The loopback server's security id, as the plug-in's requests carry it.
    stEnvelope.strSecuID = "SERVER-SECU-SID";
    // One id per document, made once and used again in each iteration, which keeps their creation
    // out of the measured time.
    std::vector<std::string> vecSequences;
    for (size_t i = 0; i < kDeviceListDocuments; ++i) {
        vecSequences.push_back(Corvel::GuidUtil::CreateGuid());
    }
    CEvpLoginEncryptor encryptor;
    size_t nBytes = 0;
    double dCpuMs = 0;
    for (auto _ : state) {
        const CDeviceListRound round(server);
        const CEvpLoginEncryptor::Result stLogins = encryptor.Encrypt(abyShareKey, context.Devices());
        // The envelope must carry the data key that was returned with these logins, so it is
        // refilled before each writing.
        stEnvelope.strDataKey = stLogins.strDataKey;
        bool bSent = true;
        for (const std::string& strText :
             CLibxmlDeviceListWriter::Write(context.Devices(), stLogins.vecLogins, stEnvelope, vecSequences)) {
            // Send stands before the && so that it is called for each text: after one failure the
            // rest are still sent, and bSent stays false.
            bSent = sender.Send(strText) && bSent;
        }
        if (!bSent || !round.WaitForDocuments()) {
            state.SkipWithError("the device lists did not arrive");
            break;
        }
        nBytes = round.Bytes();
        dCpuMs += round.CpuMs();
    }
    state.counters["bytes"] = static_cast<double>(nBytes);
    state.counters["process_cpu_ms"] = benchmark::Counter(dCpuMs, benchmark::Counter::kAvgIterations);
}

// Real time is used because the work thread's share would not show in the CPU time of the
// benchmark's own thread.
BENCHMARK(SendPlugin)->Name("4_send_device_lists/plugin")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SendBaseline)->Name("4_send_device_lists/baseline")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace TamberBench
