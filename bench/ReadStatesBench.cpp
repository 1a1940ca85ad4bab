// Benchmark 2: reading a NOTIFY_DEVICE_UPDATE_STATUS post with ParseMessage, against parsing the
// same text with libxml2 and reading every field. Run at 1, 100, 1,000 and 10,000 states, so
// that the cost per state shows whether the reading grows linearly.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "BenchData.h"
#include "LibxmlStatesReader.h"
#include "foundation/Singleton.h"
#include "logical/NetworkComm/protocol/NotifyDevUpdateStates.h"
#include "logical/NetworkComm/protocol/ProtocolHelper.h"

namespace TamberBench {

namespace {

// Builds the text for a size on first use and keeps it for later runs. The reference stays valid
// when other sizes are added, since a std::map does not move its elements.
const std::string& Post(size_t nStates) {
    static std::map<size_t, std::string> s_mapPosts;
    std::string& strPost = s_mapPosts[nStates];
    if (strPost.empty()) {
        strPost = MakeStatesPost(nStates);
    }
    return strPost;
}

void SetCounters(benchmark::State& state, size_t nStates) {
    state.counters["states"] = static_cast<double>(nStates);
    // The rate is states times iterations over time, and kInvert turns it into time per state:
    // 1,000 states read in 2 ms per iteration give 2 microseconds.
    state.counters["per_state"] = benchmark::Counter(static_cast<double>(nStates),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// One round of each side (the states read), a function of its own so that a profiler can
// count it alone.
[[gnu::noinline]] size_t ReadPluginRound(const std::string& strPost) {
    const std::shared_ptr<Tamber::CMessage> pMessage =
        Corvel::CSingleton<Tamber::CProtocolHelper>::Instance().ParseMessage(strPost);
    auto pStates =
        pMessage ? std::dynamic_pointer_cast<Tamber::NotifyDevUpdateStates>(pMessage->GetMessage().Pack.Content) : nullptr;
    return pStates ? pStates->DevUpdateStateList.size() : 0;
}

[[gnu::noinline]] size_t ReadBaselineRound(const std::string& strPost) {
    CLibxmlStatesReader::Post stPost;
    CLibxmlStatesReader::Read(strPost, stPost);
    return stPost.vecStates.size();
}

void ReadPlugin(benchmark::State& state) {
    const size_t nStates = static_cast<size_t>(state.range(0));
    const std::string& strPost = Post(nStates);
    size_t nRead = 0;
    for (auto _ : state) {
        nRead = ReadPluginRound(strPost);
        benchmark::DoNotOptimize(nRead);
    }
    if (nRead != nStates) {
        state.SkipWithError("the post was not read whole");
    }
    SetCounters(state, nStates);
}

void ReadBaseline(benchmark::State& state) {
    const size_t nStates = static_cast<size_t>(state.range(0));
    const std::string& strPost = Post(nStates);
    size_t nRead = 0;
    for (auto _ : state) {
        nRead = ReadBaselineRound(strPost);
        benchmark::DoNotOptimize(nRead);
    }
    if (nRead != nStates) {
        state.SkipWithError("the post was not read whole");
    }
    SetCounters(state, nStates);
}

void StateCounts(benchmark::internal::Benchmark* pBenchmark) {
    pBenchmark->ArgName("states")->Arg(1)->Arg(100)->Arg(1000)->Arg(10000);
}

BENCHMARK(ReadPlugin)->Name("2_read_states/plugin")->Apply(StateCounts)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(ReadBaseline)->Name("2_read_states/baseline")->Apply(StateCounts)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

}  // namespace TamberBench
