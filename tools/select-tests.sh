#!/usr/bin/env bash
# Decides what `make test` runs on this machine and writes BUILD/CTestTestfile.cmake:
#   the native unit tests, always;
#   where 32-bit programs execute: the Windows-side tests of both builds and
#     the end-to-end tests of the i686 Vantrel.exe (the product);
#   where they do not, or with VANTREL_WINE64=1: the Windows-side and the
#     end-to-end tests of the x86_64 build, under wine64.
# Prints one line saying which build the Windows tests exercise and why.
set -euo pipefail
build=${1:?usage: select-tests.sh BUILD_DIR}
# shellcheck disable=SC1091
. "$(dirname "$0")/wine-arch.sh"
vantrel_pick_arch
{
  echo 'subdirs("native")'
  if [ "$VANTREL_ARCH" = win32 ]; then
    echo 'subdirs("win32/tests/win")'
    echo 'subdirs("win32/tests/e2e")'
    echo 'subdirs("win64/tests/win")'
  else
    echo 'subdirs("win64/tests/win")'
    echo 'subdirs("win64/tests/e2e")'
  fi
} >"$build/CTestTestfile.cmake"
if [ "$VANTREL_ARCH" = win32 ]; then
  echo "Windows tests: the i686 build end to end and the Windows-side tests of both builds, because $VANTREL_ARCH_WHY."
else
  echo "Windows tests: the x86_64 build (wine64, 64-bit prefix), end to end and Windows-side, because $VANTREL_ARCH_WHY."
fi
