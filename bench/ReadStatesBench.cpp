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

void ReadPlugin(benchmark::State& state) {
    const size_t nStates = static_cast<size_t>(state.range(0));
    const std::string& strPost = Post(nStates);
    const Tamber::CProtocolHelper& helper = Corvel::CSingleton<Tamber::CProtocolHelper>::Instance();
    size_t nRead = 0;
    for (auto _ : state) {
        const std::shared_ptr<Tamber::CMessage> pMessage = helper.ParseMessage(strPost);
        // A failed parse or content of another type gives a null pointer and so a count of 0,
        // which the check after the loop reports, as every size run has at least one state.
        auto pStates = pMessage ? std::dynamic_pointer_cast<Tamber::NotifyDevUpdateStates>(
                                      pMessage->GetMessage().Pack.Content)
                                : nullptr;
        nRead = pStates ? pStates->DevUpdateStateList.size() : 0;
        benchmark::DoNotOptimize(nRead);
    }
    // Compared outside the loop so that the check is not timed; it sees the count of the last
    // iteration.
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
        // A fresh Post for each iteration keeps states from piling up, and puts its allocation and
        // release inside the measured time.
        CLibxmlStatesReader::Post stPost;
        // The result is not looked at here; the count of states decides below whether the reading
        // was whole.
        CLibxmlStatesReader::Read(strPost, stPost);
        nRead = stPost.vecStates.size();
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
