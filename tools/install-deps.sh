#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping what is
# already there. Safe to run again; does nothing when everything is present.
set -euo pipefail

packages=(
  cmake make g++ googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-i686 mingw-w64-i686-dev g++-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine wine64 wine32:i386 libxinerama1:i386 libxrandr2:i386 libxrender1:i386
  libxcursor1:i386 libxi6:i386 libxfixes3:i386 libxcomposite1:i386
  xvfb xauth xdotool x11-apps x11-utils imagemagick fonts-wine fonts-wqy-zenhei fonts-wqy-microhei python3-fonttools
  iproute2
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "These packages are missing; run as root to install them: ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
