// Benchmark 6: the peak heap growth of the process while the plug-in sends a device list of
// 10,000 and of 100,000 devices (from the host's AddDevices call until the work thread is done),
// the highest of several rounds, against the total size of the document texts that it sends and
// against the largest of them. A list sent one request at a time peaks at about the largest
// request, whatever the list's length, beyond the task's copy of the host's list: the host's
// call returns at once and the host keeps its list, so the task must hold a copy of its own
// while it sends. The growth beyond that copy is reported beside the whole peak.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>

#include "BenchContext.h"
#include "BenchData.h"
#include "DeviceListRound.h"
#include "HeapCounter.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "host/UpgradeServerDelegate.h"

namespace TamberBench {

namespace {

const int kIdleTimeoutMs = 60000;
// NOTIFY_DEVICE_ADD requests hold at most this many devices.
const size_t kDevicesPerDocument = kDevices / kDeviceListDocuments;

const std::vector<orvanedesk::AddDeviceParam>& Devices(size_t nDevices) {
    static std::map<size_t, std::vector<orvanedesk::AddDeviceParam>> s_mapLists;
    std::vector<orvanedesk::AddDeviceParam>& vecDevices = s_mapLists[nDevices];
    if (vecDevices.empty()) {
        vecDevices = MakeDevices(nDevices);
    }
    return vecDevices;
}

// One device list sent and done with; the bytes the loopback server received, 0 on failure.
size_t SendOnce(Tamber::CUpgradeServerDelegate& delegate, CBenchContext& context,
                const std::vector<orvanedesk::AddDeviceParam>& vecDevices) {
    const CDeviceListRound round(context.Server(), (vecDevices.size() + kDevicesPerDocument - 1) / kDevicesPerDocument);
    if (!delegate.AddDevices(vecDevices) || !round.WaitForDocuments() ||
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
    const std::vector<orvanedesk::AddDeviceParam>& vecDevices = Devices(static_cast<size_t>(state.range(0)));
    // The first list also fills what stays (caches of the libraries, the log's buffers).
    if (SendOnce(delegate, context, vecDevices) == 0) {
        state.SkipWithError("the device lists did not arrive");
        return;
    }
    // What one copy of the host's list takes: the task that sends it holds one for its whole run.
    int64_t iListCopyBytes = 0;
    {
        const int64_t iBeforeCopy = CHeapCounter::Current();
        const std::vector<orvanedesk::AddDeviceParam> vecCopy(vecDevices);
        iListCopyBytes = CHeapCounter::Current() - iBeforeCopy;
    }
    int64_t iPeakGrowth = 0;
    size_t nTextBytes = 0;
    for (auto _ : state) {
        CHeapCounter::ResetPeak();
        const int64_t iBefore = CHeapCounter::Current();
        nTextBytes = SendOnce(delegate, context, vecDevices);
        iPeakGrowth = std::max(iPeakGrowth, CHeapCounter::Peak() - iBefore);
        if (nTextBytes == 0) {
            state.SkipWithError("the device lists did not arrive");
            break;
        }
    }
    const size_t nLargest = context.Server().LargestMessage();
    state.counters["devices"] = static_cast<double>(vecDevices.size());
    state.counters["peak_growth_bytes"] = static_cast<double>(iPeakGrowth);
    state.counters["text_bytes"] = static_cast<double>(nTextBytes);
    state.counters["largest_text_bytes"] = static_cast<double>(nLargest);
    state.counters["list_copy_bytes"] = static_cast<double>(iListCopyBytes);
    state.counters["peak_beyond_list_copy_bytes"] = static_cast<double>(iPeakGrowth - iListCopyBytes);
}

// The highest peak of three rounds, for each list length.
BENCHMARK(SendMemory)
    ->Name("6_memory_send_device_lists/plugin")
    ->ArgName("devices")
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

}  // namespace TamberBench
