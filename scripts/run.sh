#!/usr/bin/env bash
# Builds and runs the main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build"
if [ ! -x "$root/build/bin/tamber-host" ]; then
  echo "The host program is not built yet: the build holds the foundation layers and their tests."
  exit 0
fi
exec "$root/build/bin/tamber-host" "$@"
