// Benchmark 6: the peak heap growth of the process while the plug-in sends 10,000 devices (from
// the host's AddDevices call until the work thread is done), against the total size of the 20
// document texts that it sends.
#include <benchmark/benchmark.h>

#include "BenchContext.h"
#include "DeviceListRound.h"
#include "HeapCounter.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "host/UpgradeServerDelegate.h"

namespace TamberBench {

namespace {

const int kIdleTimeoutMs = 30000;

// One device list sent and done with; the bytes the loopback server received, 0 on failure.
size_t SendOnce(Tamber::CUpgradeServerDelegate& delegate, CBenchContext& context) {
    const CDeviceListRound round(context.Server());
    if (!delegate.AddDevices(context.Devices()) || !round.WaitForDocuments() ||
        !Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().WaitForIdle(kIdleTimeoutMs)) {
        return 0;
    }
    return round.Bytes();
}

void SendMemory(benchmark::State& state) {
    CBenchContext& context = CBenchContext::Instance();
    CConnectedServer* pConnected = context.Connected("MEMORY-BENCH");
    if (pConnected == nullptr) {
        state.SkipWithError("no key agreed with the loopback server");
        return;
    }
    Tamber::CUpgradeServerDelegate delegate(pConnected->Server());
    // The first list also fills what stays (caches of the libraries, the log's buffers).
    static const size_t s_nWarmUp = SendOnce(delegate, context);
    int64_t iGrowth = 0;
    size_t nTextBytes = 0;
    for (auto _ : state) {
        CHeapCounter::ResetPeak();
        const int64_t iBefore = CHeapCounter::Current();
        nTextBytes = SendOnce(delegate, context);
        iGrowth = CHeapCounter::Peak() - iBefore;
        if (s_nWarmUp == 0 || nTextBytes == 0) {
            state.SkipWithError("the device lists did not arrive");
            break;
        }
    }
    state.counters["peak_growth_bytes"] = static_cast<double>(iGrowth);
    state.counters["text_bytes"] = static_cast<double>(nTextBytes);
    state.counters["ratio"] = nTextBytes != 0 ? static_cast<double>(iGrowth) / static_cast<double>(nTextBytes) : 0.0;
}

BENCHMARK(SendMemory)->Name("6_memory_send_device_lists/plugin")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace TamberBench
