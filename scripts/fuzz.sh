#!/usr/bin/env bash
# Fuzzes what a server sends for a bounded time in a clang build of its own (build-fuzz, the
# fuzz preset): the protocol parsers, an upgrade server's dispatch of received texts, and the
# code-page conversions. Fails on any crash, leak, undefined behaviour or hang.
# usage: scripts/fuzz.sh [BUILD_DIR]   (TAMBER_FUZZ_SECONDS sets the time per target, 60 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-fuzz}
seconds=${TAMBER_FUZZ_SECONDS:-60}

cmake -S "$root" --preset fuzz -B "$dir" >/dev/null
cmake --build "$dir" -j 6 --target tamber_fuzzers

seeds=$dir/fuzz/seeds
rm -rf "$seeds"
mkdir -p "$seeds/protocol" "$seeds/server_dispatch"
"$dir/bin/protocol_fuzz_seeds" "$seeds/protocol" "$seeds/server_dispatch"

# Our log lines go nowhere; libFuzzer's report goes to a file, shown when it found a fault.
export CORVEL_LOG_OFF=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Every target runs, whatever an earlier one found. Arguments: target, its seeds, its dictionary
# (or nothing).
failed=0
run() {
  local target=$1 seed_dir=$2 dict=${3:-}
  local corpus=$dir/fuzz/corpus/$target report=$dir/fuzz/$target.log
  local options=(-max_total_time="$seconds" -timeout=30 -print_final_stats=1 -artifact_prefix="$dir/fuzz/$target-")
  if [ -n "$dict" ]; then
    options+=(-dict="$dict")
  fi
  mkdir -p "$corpus"
  if ! "$dir/bin/$target" "${options[@]}" "$corpus" "$seed_dir" >"$report" 2>&1; then
    echo "fuzz: $target found a fault (the input is in $dir/fuzz/):"
    tail -n 150 "$report"
    failed=1
    return
  fi
  grep '^stat::' "$report" || true
  echo "fuzz: $target, no crash, leak or hang in $seconds s"
}

run protocol_fuzzer "$seeds/protocol" "$root/fuzz/protocol.dict"
run server_dispatch_fuzzer "$seeds/server_dispatch" "$root/fuzz/protocol.dict"
run codepage_fuzzer "$root/fuzz/codepage-seeds"
exit $failed
