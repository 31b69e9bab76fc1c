#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are there.
# The test command builds with clang, its sanitizer runtimes and its linker.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  libboost1.74-dev libboost-serialization1.74-dev libboost-context1.74-dev
  liblua5.1-0-dev zlib1g-dev libopenal-dev libogg-dev libvorbis-dev libpng-dev libjpeg-dev
  libloki-dev libpolyclipping-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zip unzip python3 clang-format
  clang libclang-rt-14-dev lld
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
