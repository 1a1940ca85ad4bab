// Benchmark 5: a transport event reaching a host observer through the notification loop. The
// event (a lost connection) is delivered to a connected client's callback as the transport's
// I/O thread delivers it; the client queues it to its server on the notification loop, and the
// server queues its own notification to the host's observer there (two hops), and the client
// writes its Info line to the log file before the callback returns. Baseline: the same two
// posts on a plain loop thread, and the same line written by log4cxx alone through the same
// kind of file appender. Both pin the producer and the loop thread to the same two CPUs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

#include "BenchContext.h"
#include "CpuPin.h"
#include "Log4cxxLine.h"
#include "PlainLoop.h"
#include "corvel/FileUtil.h"
#include "corvel/MessageLoopForNotify.h"
#include "corvel/Task.h"
#include "ServerObserver.h"
#include "TransportTap.h"

namespace TamberBench {

namespace {

using Observer = orvanedesk::IAbstractUpgradeServerObserver;

// Pins the notification loop's thread to the loop CPU, from a task on that loop.
class CPinLoopTask : public Corvel::CTask {
public:
    explicit CPinLoopTask(std::atomic<bool>& bDone) : m_bDone(bDone) {}
    void Run() override {
        CCpuPin::PinForGood(CCpuPin::LoopCpu());
        m_bDone.store(true);
    }

private:
    std::atomic<bool>& m_bDone;
};

bool PinNotificationLoop() {
    std::atomic<bool> bDone{false};
    if (!Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance().PostTask(new CPinLoopTask(bDone))) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!bDone.load() && std::chrono::steady_clock::now() < deadline) {
    }
    return bDone.load();
}

// Spins until the observer has counted one more connection failure than nBefore; false after
// ten seconds.
bool SpinUntilNotified(const CServerObserver& observer, uint64_t nBefore) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (unsigned uSpins = 0; observer.Count(Observer::ConnectFailed) == nBefore; ++uSpins) {
        if ((uSpins & 0xFFFu) == 0 && std::chrono::steady_clock::now() > deadline) {
            return false;
        }
    }
    return true;
}

void HopsPlugin(benchmark::State& state) {
    CBenchContext& context = CBenchContext::Instance();
    // The tap's last client is the one this first connection created.
    static const CTransportTap::Client s_stClient = [&context] {
        context.Connected("NOTIFY-BENCH");
        return CTransportTap::Last();
    }();
    CConnectedServer* pConnected = context.Connected("NOTIFY-BENCH");
    if (pConnected == nullptr || s_stClient.pfnCallback == nullptr) {
        state.SkipWithError("no connected client");
        return;
    }
    static const bool s_bLoopPinned = PinNotificationLoop();
    (void)s_bLoopPinned;
    const CCpuPin pin(CCpuPin::ProducerCpu());
    const CServerObserver& observer = pConnected->Observer();
    NET_WEBSOCKETCLIENT_MSG stEvent{};
    stEvent.iHandle = s_stClient.iHandle;
    stEvent.iErrorCode = NET_ERR_CONNECTION_LOST;
    stEvent.iMsgType = NO_TYPE;
    // How long the callback itself holds the transport's thread (the client's log line is
    // written there, after the event is queued).
    std::chrono::steady_clock::duration callbackTime{};
    for (auto _ : state) {
        const uint64_t nBefore = observer.Count(Observer::ConnectFailed);
        const auto start = std::chrono::steady_clock::now();
        s_stClient.pfnCallback(s_stClient.iHandle, &stEvent, s_stClient.pUser);
        callbackTime += std::chrono::steady_clock::now() - start;
        if (!SpinUntilNotified(observer, nBefore)) {
            state.SkipWithError("the notification did not arrive");
            break;
        }
    }
    state.counters["callback_us"] = benchmark::Counter(
        std::chrono::duration<double, std::micro>(callbackTime).count(), benchmark::Counter::kAvgIterations);
}

void HopsBaseline(benchmark::State& state) {
    static CPlainLoop s_loop;
    static const bool s_bLoopPinned = [] {
        std::atomic<bool> bDone{false};
        s_loop.Post([&bDone] {
            CCpuPin::PinForGood(CCpuPin::LoopCpu());
            bDone.store(true);
        });
        while (!bDone.load()) {
        }
        return true;
    }();
    (void)s_bLoopPinned;
    CPlainLoop& loop = s_loop;
    // The client's logger name and text, in the data folder where the plug-in's log is.
    static const CLog4cxxLine s_log(Corvel::FileUtil::GetCurExeDirUtf8() + "log/baseline.log", "mrb");
    if (!s_log.IsReady()) {
        state.SkipWithError("no log file");
        return;
    }
    const CCpuPin pin(CCpuPin::ProducerCpu());
    CServerObserver observer;
    const Observer::Param stParam("NOTIFY-BENCH", Observer::ConnectFailed);
    for (auto _ : state) {
        const uint64_t nBefore = observer.Count(Observer::ConnectFailed);
        loop.Post([&] { loop.Post([&] { observer.UpdateUpgradeServerState(stParam); }); });
        s_log.Info("WebSocketClient NO_TYPE", LOG4CXX_LOCATION);
        if (!SpinUntilNotified(observer, nBefore)) {
            state.SkipWithError("the notification did not arrive");
            break;
        }
    }
}

BENCHMARK(HopsPlugin)->Name("5_notify_hops/plugin")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(HopsBaseline)->Name("5_notify_hops/baseline")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

}  // namespace TamberBench
