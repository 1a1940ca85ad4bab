#!/usr/bin/env bash
# Builds the benchmarks in Release, runs them, and prints one table: each benchmark's time,
# its baseline's and their ratio, and the heap growth against the texts sent.
# usage: scripts/bench.sh [BUILD_DIR] [extra Google Benchmark arguments for the timings...]
# BENCH_REPETITIONS (default 9) sets the runs of each benchmark, whose median the table shows;
# BENCH_JOBS the build jobs (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-bench}
shift || true
reps=${BENCH_REPETITIONS:-9}

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMBER_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" -j "${BENCH_JOBS:-$(nproc)}" --target tamber_bench tamber_bench_memory

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Each benchmark with its baseline in a process of its own (so that no other benchmark shapes
# their heap), their repetitions interleaved at random, so that both see the same load.
time_reports=()
for bench in 1 2 3 4 5; do
  "$dir/bin/tamber_bench" --benchmark_filter="^${bench}_" --benchmark_repetitions="$reps" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_out="$out/time$bench.json" --benchmark_out_format=json "$@" >"$out/time$bench.txt"
  time_reports+=("$out/time$bench.json")
done
"$dir/bin/tamber_bench_memory" --benchmark_repetitions=3 \
  --benchmark_out="$out/memory.json" --benchmark_out_format=json >"$out/memory.txt"
/usr/bin/python3 "$root/bench/bench_table.py" "$out/memory.json" "${time_reports[@]}"
