#!/usr/bin/env bash
# The module's export map is one of its link dependencies: a configure that rewrites it
# relinks the module at every run.sh and test.sh. Configures a scratch build folder twice and
# checks that the second configure left the map as the first wrote it.
# usage: export_map_kept.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
root=$1
scratch=$2
rm -rf "$scratch"
trap 'rm -rf "$scratch"' EXIT

cmake -S "$root" -B "$scratch" -G Ninja -DTAMBER_BUILD_TESTS=OFF -DTAMBER_BUILD_BENCH=OFF >/dev/null
map=$scratch/src/TamberModule.map
if [ ! -s "$map" ]; then
  echo "the configure wrote no export map at $map"
  exit 1
fi
cp "$map" "$scratch/map.first"
# An old time stamp, so that a rewrite within the same second still shows.
touch -d '2001-01-01 00:00:00' "$map"
cmake -S "$root" -B "$scratch" >/dev/null
if [ "$(stat -c %Y "$map")" != "$(date -d '2001-01-01 00:00:00' +%s)" ]; then
  echo "the second configure rewrote $map"
  exit 1
fi
cmp "$map" "$scratch/map.first"
echo "the export map stayed as the first configure wrote it"
