#!/usr/bin/env bash
# Builds the benchmarks in Release (the release-benchmark preset), runs them, and prints one table: each benchmark's time, its
# baseline's and their ratio, callgrind's instruction ratio where one thread does the work, the
# heap growth against the texts sent, and the host program's start to the first key agreed.
# usage: scripts/bench.sh [BUILD_DIR] [extra Google Benchmark arguments for the timings...]
# BENCH_REPETITIONS (default 9) sets the runs of each timed benchmark, whose median the table
# shows; BENCH_STARTUP_ROUNDS (default 20) the host program's starts; BENCH_JOBS the build jobs
# (default: all cores). The instruction counts need valgrind; without it the table says so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-bench}
shift || true
reps=${BENCH_REPETITIONS:-9}
jobs=${BENCH_JOBS:-$(nproc)}

cmake -S "$root" --preset release-benchmark -B "$dir" >/dev/null
cmake --build "$dir" -j "$jobs" --target tamber_bench tamber_bench_memory tamber_bench_startup

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Each benchmark with its baseline in a process of its own (so that no other benchmark shapes
# their heap), their repetitions interleaved at random, so that both see the same load.
time_reports=()
for bench in 1 2 3 4 5 7; do
  "$dir/bin/tamber_bench" --benchmark_filter="^${bench}_" --benchmark_repetitions="$reps" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_out="$out/time$bench.json" --benchmark_out_format=json "$@" >"$out/time$bench.txt"
  time_reports+=("$out/time$bench.json")
done
"$dir/bin/tamber_bench_memory" \
  --benchmark_out="$out/memory.json" --benchmark_out_format=json >"$out/memory.txt"
"$dir/bin/tamber_bench_startup" --benchmark_repetitions="${BENCH_STARTUP_ROUNDS:-20}" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out="$out/startup.json" --benchmark_out_format=json >"$out/startup.txt"
counts=()
if command -v valgrind >/dev/null; then
  /usr/bin/python3 "$root/bench/callgrind_counts.py" "$dir/bin/tamber_bench" "$out/callgrind.json" "$jobs"
  counts=(--callgrind "$out/callgrind.json")
fi
/usr/bin/python3 "$root/bench/bench_table.py" --memory "$out/memory.json" --startup "$out/startup.json" \
  "${counts[@]}" "${time_reports[@]}"
