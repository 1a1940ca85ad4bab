#!/usr/bin/env bash
# The main job: builds the host program and the plug-in, starts our reference upgrade server
# on a free loopback port as the host's local upgrade server, and runs the host program beside
# it with a sample device list: the devices go to the server, which says some need an update,
# the host program orders those updates and shows their progress to 100%. The page shows in a
# window; without a display the run is headless, ends once the updates are done and saves a
# picture of the page. `scripts/run.sh --help` tells the options.
#
# TAMBER_BUILD_DIR names another build folder than build/. TAMBER_RUN_NO_BUILD=1 skips the
# installation and the build, for tests that run this script on a build they made.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/preset.sh"
build=${TAMBER_BUILD_DIR:-$root/build}
sample_devices=$root/hostprogram/sample-devices.csv
# Only a text the server is told; nothing is read from it.
sample_package_path=/srv/upgrade-packages
# The headless run ends once the updates it ordered are done; this only bounds it.
sample_after_ms=30000

usage() {
  cat <<EOF
usage: scripts/run.sh [tamber-host options]

Builds the host program and the plug-in, then runs the host program with the plug-in's
management page.

Without --port, our reference upgrade server runs on a free loopback port as the host's local
upgrade server and acts on its own; the host program hands it the sample device list
(hostprogram/sample-devices.csv) and orders every update it offers, with the package path
$sample_package_path. With --port N the host program runs against your own upgrade server on
127.0.0.1:N and sends it no devices unless you give --devices.

Without a display the run is headless: it ends once the updates ordered are done (after
${sample_after_ms} ms at the latest, or as --after says) and saves the picture of the page as
build/tamber-page.png, or where --picture says.

Each run gets a fresh folder build/runs/DATE-TIME-XXXX, named in the output, which keeps the
plug-in's database and log (data/, unless --data-dir is given) and the reference server's log.

Every option is passed on to tamber-host; these are the ones this script looks at:
  --port N                    your own upgrade server's port (no reference server)
  --devices FILE              your device list instead of the sample one
  --upgrade-when-needed PATH  the package path of the updates ordered
  --data-dir DIR              the plug-in's folder instead of the run's data/
  --headless, --picture FILE, --after MS
                              as for tamber-host
All of them: build/bin/tamber-host --help (once built). -h, --help: this text.
EOF
}

# tamber-host's options that take a value.
value_options=" --port --upgrade-server --data-dir --plugin --devices --upgrade-when-needed --picture --after "

# Options read before anything starts: the ones given, with their values.
declare -A given=()
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  argument=${args[$i]}
  case $argument in
    -h | --help)
      usage
      exit 0
      ;;
    --*=*)
      name=${argument%%=*}
      value=${argument#*=}
      if [[ $value_options == *" $name "* && -z $value ]]; then
        echo "run: $name needs a value (scripts/run.sh --help)" >&2
        exit 2
      fi
      given[$name]=$value
      ;;
    --*)
      if [[ $value_options == *" $argument "* ]]; then
        if ((i + 1 >= ${#args[@]})) || [[ ${args[$((i + 1))]} == --* ]]; then
          echo "run: $argument needs a value (scripts/run.sh --help)" >&2
          exit 2
        fi
        i=$((i + 1))
        given[$argument]=${args[$i]}
      else
        given[$argument]=
      fi
      ;;
  esac
done
is_given() { [ -n "${given[$1]+set}" ]; }

if [ "${TAMBER_RUN_NO_BUILD:-}" != 1 ]; then
  bash "$root/scripts/install-deps.sh"
  preset=$(tamber_preset "$build")
  cmake -S "$root" --preset "${preset:-plain}" -B "$build" >/dev/null
  cmake --build "$build" --target tamber-host
fi

mkdir -p "$build/runs"
run=$(mktemp -d "$build/runs/$(date +%Y%m%d-%H%M%S)-XXXX")
echo "run: this run's files are in $run"
data=${given[--data-dir]:-$run/data}
if ! is_given --data-dir; then
  args+=(--data-dir "$data")
fi
echo "run: the plug-in's database and log are in $data (log: $data/log/corvel.log)"
# Qt wants a private runtime folder; a desktop session has one already.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$run/runtime"
  export XDG_RUNTIME_DIR=$run/runtime
fi

headless=
if is_given --headless; then
  headless=1
elif [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  headless=1
  args+=(--headless)
  echo "run: no display, so the page runs headless"
fi
if [ -n "$headless" ]; then
  picture=${given[--picture]:-$build/tamber-page.png}
  if ! is_given --picture; then
    args+=(--picture "$picture")
  fi
  echo "run: the picture of the page goes to $picture"
fi

# Started with job control, in process groups of their own: a Ctrl-C reaches this script
# alone, which hands it on to the host program, so that it ends through its ordinary path.
set -m
server_pid=
host_pid=
cleanup() {
  if [ -n "$host_pid" ] && kill -0 "$host_pid" 2>/dev/null; then
    kill -TERM "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
  fi
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

if ! is_given --port; then
  # Made here, so that the loop below never reads a file the server's shell has yet to open.
  : >"$run/server.out"
  # Debian's own interpreter: it has the server's packages.
  /usr/bin/python3 "$root/tests/referenceserver/server.py" --port 0 --control none --auto --log \
    >"$run/server.out" 2>"$run/reference-server.log" &
  server_pid=$!
  port=
  for _ in $(seq 300); do
    port=$(sed -n 's/.*"event": "listening".*"port": \([0-9]*\).*/\1/p' "$run/server.out")
    if [ -n "$port" ] || ! kill -0 "$server_pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "run: the reference upgrade server did not start:" >&2
    cat "$run/server.out" "$run/reference-server.log" >&2
    exit 1
  fi
  echo "run: reference upgrade server on 127.0.0.1:$port (its log: $run/reference-server.log)"
  args+=(--port "$port")
  if ! is_given --devices; then
    args+=(--devices "$sample_devices")
  fi
  if ! is_given --upgrade-when-needed; then
    args+=(--upgrade-when-needed "$sample_package_path")
  fi
  if [ -n "$headless" ] && ! is_given --after; then
    args+=(--after "$sample_after_ms")
  fi
fi

signalled=
forward() {
  signalled=1
  kill -s "$1" "$host_pid" 2>/dev/null || true
}
trap 'forward INT' INT
trap 'forward TERM' TERM
"$build/bin/tamber-host" "${args[@]}" &
host_pid=$!
# A signal ends the wait early; the host program's own status comes with the next one.
while :; do
  signalled=
  status=0
  wait "$host_pid" || status=$?
  if [ -z "$signalled" ]; then
    break
  fi
done
host_pid=
exit "$status"
