#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
# Skips the work when everything is already there, so a second run is quick.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config binutils
  qtbase5-dev qtbase5-dev-tools libqt5svg5 qt5-image-formats-plugins
  libxml2-dev libssl-dev
  libboost-dev libboost-thread-dev libboost-system-dev libboost-date-time-dev
  liblog4cxx-dev libsqlite3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev valgrind
  clang-14 libclang-rt-14-dev llvm-14
  python3 python3-websockets python3-cryptography python3-lxml
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
