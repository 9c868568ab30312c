#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the viewer need, when
# any of them is missing. Sourced by run.sh and test.sh.
set -euo pipefail
PALIX_PACKAGES=(
  cmake g++ make pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs
  libfreetype-dev libfontconfig-dev fonts-liberation2
  libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  libx11-dev libpng-dev libasound2-dev
  mscompress xvfb zlib1g-dev libxtst-dev openbox
)
missing=()
for p in "${PALIX_PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
