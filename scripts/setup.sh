#!/usr/bin/env bash
# Installs the Debian packages the build, tests and the run need. Safe to run again:
# when every package is already present it only checks and returns.
set -euo pipefail

PACKAGES=(
  cmake ninja-build ccache mold g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev liblua5.4-dev
  zlib1g-dev libicu-dev libfreetype-dev libcurl4-openssl-dev libpng-dev libopenexr-dev
  libbox2d-dev libopus-dev libvorbis-dev libogg-dev
  libvorbisfile3  # loaded at run time by name, so no link step asks for it
  libsdl2-dev
  libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  glslang-dev glslang-tools libspirv-cross-c-shared-dev spirv-cross
  libbullet-dev
  libunwind-dev libdw-dev
  xvfb xauth xdotool  # xdotool drives the game window in the play test
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq || true
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
