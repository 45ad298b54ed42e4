#!/usr/bin/env bash
# Installs the Debian packages that are missing: "run" for what the program needs to build and
# run, "test" (the default) for that and what the tests and benchmarks add.
set -euo pipefail

program_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev qt6-5compat-dev qt6-qpa-plugins libgl-dev zlib1g-dev
  libxlsxwriter-dev  # the race's workbook beside its table
  fonts-liberation fonts-dejavu-core
  xdg-utils
  dpkg-dev file  # the Debian package: cpack with dpkg-shlibdeps
)
test_packages=(
  libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils faketime imagemagick
  desktop-file-utils appstream
  unzip  # the workbook's sheet read back
)

packages=("${program_packages[@]}")
[ "${1:-test}" = run ] || packages+=("${test_packages[@]}")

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
