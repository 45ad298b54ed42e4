#!/usr/bin/env bash
# Installs the Debian packages that are missing: "run" for what the program needs to build and
# run, "test" (the default) for that and what the tests and benchmarks add.
set -euo pipefail

program_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev qt6-5compat-dev qt6-qpa-plugins libgl-dev zlib1g-dev
  qt6-serialport-dev  # the transponder decoder on a serial line
  libsqlite3-dev libxlsxwriter-dev  # the race day: its store and its spreadsheet
  libminizip-dev  # ecoboard-sheets reads workbooks back to compare them
  qt6-multimedia-dev libespeak-ng-dev espeak-ng-data  # the tones and the voice
  fonts-liberation fonts-dejavu-core
  qt6-translations-l10n  # Qt's own dialogs and buttons in Russian
  xdg-utils
  dpkg-dev file  # the Debian package: cpack with dpkg-shlibdeps
  libboost-dev nlohmann-json3-dev libqrencode-dev  # the live view's server, JSON and QR code
)
test_packages=(
  ccache  # every build of scripts/test.sh compiles through it
  libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils faketime imagemagick
  unzip  # the workbooks' sheets read back
  python3  # a decoder played and the store held by another program, in end-to-end tests
  man-db  # the manual page read back
  pulseaudio pulseaudio-utils  # a sound server on a null sink for the sound's tests
  desktop-file-utils appstream
  # the Qt-free core built for Windows, its tests run under Wine
  mingw-w64 g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine64
  chromium nodejs  # the live view's browser test
)

packages=("${program_packages[@]}")
[ "${1:-test}" = run ] || packages+=("${test_packages[@]}")
# Some builds of nodejs bring npm with them and conflict with Debian's npm package.
if [ "${1:-test}" != run ] && ! command -v npm >/dev/null; then packages+=(npm); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
