#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping what is
# already there. Safe to run again; does nothing when everything is present.
set -euo pipefail

packages=(
  cmake make ccache g++ googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-i686 mingw-w64-i686-dev g++-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine wine64 wine32:i386 libxinerama1:i386 libxrandr2:i386 libxrender1:i386
  libxcursor1:i386 libxi6:i386 libxfixes3:i386 libxcomposite1:i386
  xvfb xauth xdotool x11-apps x11-utils imagemagick fonts-wine fonts-wqy-zenhei fonts-wqy-microhei python3-fonttools
  iproute2
  # The control port: Boost.Beast/Asio and nlohmann-json, header-only, compiled
  # into the exe; pinned to the versions it is built and tested with (checked
  # below). clang with libFuzzer runs its fuzz test; curl and a WebSocket client
  # for /usr/bin/python3 drive its end-to-end test.
  libboost1.74-dev nlohmann-json3-dev clang libclang-rt-14-dev curl python3-websockets
  # The browser view's end-to-end tests: Debian's Chromium (never a browser
  # downloaded by a tool), libfaketime for a browser whose clock is off, and
  # puppeteer-core from npm (below) to drive it.
  chromium faketime
)
# Node.js and npm from Debian, unless a Node.js with npm is already installed.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

# puppeteer-core, pinned to the exact version in tools/browser/package.json
# and package-lock.json, installed into tools/browser/node_modules by npm ci.
browser_dir=$(cd "$(dirname "$0")" && pwd)/browser
pinned_puppeteer() {
  sed -n 's/.*"puppeteer-core": *"\([^"]*\)".*/\1/p' "$browser_dir/package.json" | head -1
}
installed_puppeteer() {
  sed -n 's/^ *"version": *"\([^"]*\)".*/\1/p' \
    "$browser_dir/node_modules/puppeteer-core/package.json" 2>/dev/null | head -1
}
install_puppeteer() {
  [ "$(installed_puppeteer)" = "$(pinned_puppeteer)" ] && return 0
  (cd "$browser_dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
}

# The Companion module's packages (companion/package.json, exact versions, and
# package-lock.json), installed into companion/node_modules by npm ci when any
# installed version differs from its pin.
companion_dir=$(cd "$(dirname "$0")/.." && pwd)/companion
companion_installed() {
  node -e '
    const dir = process.argv[1]
    const pkg = require(dir + "/package.json")
    for (const [name, pin] of Object.entries({ ...pkg.dependencies, ...pkg.devDependencies })) {
      if (require(dir + "/node_modules/" + name + "/package.json").version !== pin) process.exit(1)
    }' "$companion_dir" >/dev/null 2>&1
}
install_companion() {
  companion_installed && return 0
  (cd "$companion_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
}

# The npm package "osc", pinned in tests/osc/package.json and package-lock.json,
# installed into tests/osc/node_modules by npm ci: the OSC implementation the
# program's own OSC reader and writer are checked against (ctest osc.interop).
# Its optional serial port support is left out.
osc_dir=$(cd "$(dirname "$0")/.." && pwd)/tests/osc
pinned_osc() {
  sed -n 's/.*"osc": *"\([^"]*\)".*/\1/p' "$osc_dir/package.json" | head -1
}
installed_osc() {
  sed -n 's/^ *"version": *"\([^"]*\)".*/\1/p' \
    "$osc_dir/node_modules/osc/package.json" 2>/dev/null | head -1
}
install_osc() {
  [ "$(installed_osc)" = "$(pinned_osc)" ] && return 0
  (cd "$osc_dir" && npm ci --omit=optional --ignore-scripts --no-audit --no-fund --loglevel=error)
}

# The header libraries' versions the program is built with: Boost 1.74 (the
# package name holds it) and nlohmann-json 3.11.
check_pinned() {
  local version
  version=$(dpkg-query -W -f='${Version}' libboost1.74-dev 2>/dev/null || true)
  [[ -z "$version" || "$version" == 1.74.* ]] || { echo "libboost1.74-dev $version is not 1.74" >&2; exit 1; }
  version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev 2>/dev/null || true)
  [[ -z "$version" || "$version" == 3.11.* ]] || { echo "nlohmann-json3-dev $version is not 3.11" >&2; exit 1; }
  version=$(installed_puppeteer)
  [[ -z "$version" || "$version" == "$(pinned_puppeteer)" ]] ||
    { echo "puppeteer-core $version is not $(pinned_puppeteer)" >&2; exit 1; }
  version=$(installed_osc)
  [[ -z "$version" || "$version" == "$(pinned_osc)" ]] ||
    { echo "osc $version is not $(pinned_osc)" >&2; exit 1; }
}
trap check_pinned EXIT

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  install_puppeteer
  install_companion
  install_osc
  exit 0
fi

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
install_puppeteer
install_companion
install_osc
