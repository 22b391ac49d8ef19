#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: packages already present are skipped, so a second run is quick.
set -euo pipefail

PACKAGES=(
  # build tools
  build-essential cmake ninja-build ccache pkg-config lld
  # libraries the program links against
  libwxgtk3.2-dev libgtk-3-dev libcurl4-openssl-dev libsimdjson-dev nlohmann-json3-dev
  libgumbo-dev libpcre2-dev libhunspell-dev
  hunspell-en-us hunspell-es hunspell-fr hunspell-pt-br hunspell-de-de hunspell-ru
  libsdl2-mixer-dev libspeechd-dev libsodium-dev libopencv-imgcodecs-dev
  zlib1g-dev libboost-dev
  # tests
  libgtest-dev libgmock-dev libcpp-httplib-dev
  xvfb xauth dbus dbus-x11 at-spi2-core python3 python3-pyatspi
  clang-16 libclang-rt-16-dev
  # what a screen-reader user hears: the real screen reader, a window manager, key presses
  orca openbox xdotool
  # benchmarks
  libbenchmark-dev python3-praw
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
