#!/usr/bin/env bash
# Fuzzes the protocol parsers for a bounded time in a clang build of its own (build-fuzz);
# fails on any crash, leak, undefined behaviour or hang.
# usage: scripts/fuzz.sh [BUILD_DIR]   (TAMBER_FUZZ_SECONDS sets the time, 90 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-fuzz}
seconds=${TAMBER_FUZZ_SECONDS:-90}

CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$dir" -G Ninja \
  -DTAMBER_BUILD_FUZZ=ON -DTAMBER_BUILD_TESTS=OFF -DTAMBER_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j 6 --target protocol_fuzzer protocol_fuzz_seeds

seeds=$dir/fuzz/seeds
corpus=$dir/fuzz/corpus
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus"
"$dir/bin/protocol_fuzz_seeds" "$seeds"

# Our log lines go nowhere; libFuzzer's report goes to a file, shown when it found a fault.
export CORVEL_LOG_OFF=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
report=$dir/fuzz/fuzzer.log
if ! "$dir/bin/protocol_fuzzer" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -dict="$root/fuzz/protocol.dict" -artifact_prefix="$dir/fuzz/" "$corpus" "$seeds" >"$report" 2>&1; then
  echo "fuzz: protocol_fuzzer found a fault (the input is in $dir/fuzz/):"
  tail -n 150 "$report"
  exit 1
fi
grep '^stat::' "$report" || true
echo "fuzz: no crash, leak or hang in $seconds s"
