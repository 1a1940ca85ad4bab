#!/usr/bin/env bash
# The main job: builds the host program and the plug-in, then shows the plug-in's management
# page in the host program's window.
#
#   scripts/run.sh [tamber-host options]          beside our reference upgrade server, which
#                                                 this starts on the local upgrade server's port
#   scripts/run.sh --port N [tamber-host options] against your own upgrade server on 127.0.0.1:N
#
# Without a display it runs headless: it lists the servers with their states and saves a
# picture of the page (build/tamber-page.png). Unless --data-dir is given, the plug-in's
# database lives in a fresh folder for the run, so the local server is always there at first.
# TAMBER_BUILD_DIR names another build folder than build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAMBER_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target tamber-host

args=("$@")
has_option() {
  local argument
  for argument in "${args[@]}"; do
    if [ "$argument" = "$1" ] || [ "${argument#"$1"=}" != "$argument" ]; then
      return 0
    fi
  done
  return 1
}

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

if ! has_option --data-dir; then
  args+=(--data-dir "$work/data")
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ] &&
   ! has_option --headless; then
  echo "run: no display, so the page runs headless and is saved as $build/tamber-page.png"
  args+=(--headless --picture "$build/tamber-page.png")
fi

if ! has_option --port; then
  # Debian's own interpreter: it has the server's packages.
  /usr/bin/python3 "$root/tests/referenceserver/server.py" --port 0 --control none --log \
    >"$work/server.out" 2>"$build/reference-server.log" &
  server_pid=$!
  port=
  for _ in $(seq 300); do
    port=$(sed -n 's/.*"event": "listening".*"port": \([0-9]*\).*/\1/p' "$work/server.out")
    if [ -n "$port" ] || ! kill -0 "$server_pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "run: the reference upgrade server did not start:" >&2
    cat "$work/server.out" "$build/reference-server.log" >&2
    exit 1
  fi
  echo "run: reference upgrade server on 127.0.0.1:$port (its log: $build/reference-server.log)"
  args+=(--port "$port")
fi

status=0
"$build/bin/tamber-host" "${args[@]}" || status=$?
exit "$status"
