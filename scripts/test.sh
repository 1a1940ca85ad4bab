#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite with the folder's test preset
# (CMakePresets.json: build/ plain, build-tsan/ thread-sanitizer, build-asan/ address-sanitizer,
# build-bench/ release-benchmark); any other folder runs as the plain preset does.
# usage: scripts/test.sh [BUILD_DIR] [extra cmake arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/preset.sh"
dir=${1:-$root/build}
shift || true
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$dir" "$@"
preset=$(tamber_preset "$dir")
if [ -n "$preset" ]; then
  cd "$root"
  ctest --preset "$preset" -j "$(nproc)"
else
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 600
fi
