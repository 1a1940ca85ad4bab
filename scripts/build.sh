#!/usr/bin/env bash
# Configures and builds one build folder with its preset (CMakePresets.json): build/ plain,
# build-tsan/ thread-sanitizer, build-asan/ address-sanitizer, build-bench/ release-benchmark,
# build-fuzz/ fuzz. Any other folder is configured as the plain preset and built whole.
# usage: scripts/build.sh [BUILD_DIR] [extra cmake arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/preset.sh"
dir=${1:-$root/build}
shift || true
preset=$(tamber_preset "$dir")
cmake -S "$root" --preset "${preset:-plain}" -B "$dir" "$@" >/dev/null
if [ -n "$preset" ]; then
  (cd "$root" && cmake --build --preset "$preset" -j "$(nproc)")
else
  cmake --build "$dir" -j "$(nproc)"
fi
