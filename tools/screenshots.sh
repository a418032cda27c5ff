#!/usr/bin/env bash
# Screenshots of what the operator and the presenter see, for a look by eye:
# the clock in each of its cues (and with a programme name under the rows) on a 1920 x 1080 display and on the smallest
# one the layout supports (640 x 480), the settings pages of the cues, of the
# control port and of the rundown, and a first start on a PC where the clock face was never
# installed.
#   tools/screenshots.sh [BUILD_DIR]   BUILD_DIR holds the Windows builds (default: build)
# The pictures go to BUILD_DIR/screenshots/. Each display size gets a desktop
# and Wine prefix of its own there (the tests' desktop is left alone).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck disable=SC1091
. "$source_dir/tools/wine-arch.sh"
vantrel_pick_arch
root=$(cd "${1:-build}" && pwd)
win=$root/$VANTREL_ARCH
out=$root/screenshots
for f in Vantrel.exe probe.exe digifaw.ttf; do
  [ -f "$win/$f" ] || { echo "screenshots: no $win/$f: build first (make build)" >&2; exit 1; }
done
echo "Screenshots of the $VANTREL_ARCH build: $VANTREL_ARCH_WHY."
mkdir -p "$out"

for size in 1920x1080 640x480; do
  env_dir=$out/desktop-$size
  mkdir -p "$env_dir"
  for f in Vantrel.exe probe.exe digifaw.ttf; do ln -sf "$win/$f" "$env_dir/$f"; done
  export VANTREL_BUILD=$env_dir VANTREL_SOURCE=$source_dir VANTREL_ARCH VANTREL_SCREEN=$size
  bash "$source_dir/tests/support/test-env.sh" start
  status=0
  VANTREL_SHOTS=$out VANTREL_SIZE=$size bash "$source_dir/tools/screenshot-scenes.sh" || status=$?
  bash "$source_dir/tests/support/test-env.sh" stop
  [ "$status" = 0 ] || { echo "screenshots: the scenes at $size failed" >&2; exit "$status"; }
done
ls -1 "$out"/*.png
