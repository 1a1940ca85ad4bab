// main() of the benchmark programs: the host's environment around Google Benchmark's run.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchContext.h"
#include "BenchEnvironment.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    TamberBench::CBenchEnvironment environment;
    if (!environment.IsReady()) {
        std::fprintf(stderr, "the benchmark environment could not be set up\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The servers and their connections go before the loops that serve them.
    TamberBench::CBenchContext::Release();
    return 0;
}
