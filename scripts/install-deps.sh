#!/usr/bin/env bash
# Installs the Debian packages Veltora needs; only what is missing is installed.
# Works as root or through sudo.
#   install-deps.sh game   what building and running the game needs (make run)
#   install-deps.sh        that and everything the tests, benchmarks and fuzzing need (make test)
set -euo pipefail

GAME_PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev
  libgl-dev libfontconfig-dev libxcb1-dev
  libsqlite3-dev
  libsdl2-dev libsdl2-mixer-dev libasound2-dev libfluidsynth3 timgm6mb-soundfont
  libgloox-dev libgnutls28-dev
  qtkeychain-qt6-dev
  fonts-dejavu-core fonts-liberation
  xvfb xauth
)

TEST_PACKAGES=(
  git sqlite3
  prosody lua-bitop openssl
  ejabberd
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libfuzzer-14-dev
  x11-utils x11-xserver-utils imagemagick libx11-dev libxtst-dev openbox
  python3
)

case "${1:-all}" in
  game) PACKAGES=("${GAME_PACKAGES[@]}") ;;
  all) PACKAGES=("${GAME_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *) echo "usage: install-deps.sh [game|all]" >&2; exit 2 ;;
esac

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "install-deps: run as root or install sudo" >&2; exit 1; fi
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
# Keep package installs from starting system services (prosody in particular):
# the project starts its own lobby server when it needs one.
policy_created=0
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  policy_created=1
fi
cleanup() { if [ "$policy_created" = 1 ]; then $SUDO rm -f /usr/sbin/policy-rc.d; fi; }
trap cleanup EXIT

$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
# A system prosody or ejabberd that did start anyway is stopped; ours run on their own ports.
if command -v systemctl >/dev/null 2>&1; then
  $SUDO systemctl disable --now prosody >/dev/null 2>&1 || true
  $SUDO systemctl disable --now ejabberd >/dev/null 2>&1 || true
fi
