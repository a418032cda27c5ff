#!/usr/bin/env bash
# Starts the clock under Wine: on the current X display when there is one;
# otherwise on a virtual 1920 x 1080 display, saving a screenshot after a few
# seconds and stopping again.
#   run-clock.sh [BUILD_DIR]   BUILD_DIR is build/win32 or build/win64; by default
#                              the one this machine runs (tools/wine-arch.sh)
set -euo pipefail
# shellcheck disable=SC1091
. "$(dirname "$0")/wine-arch.sh"
vantrel_pick_arch
build=$(cd "${1:-build/$VANTREL_ARCH}" && pwd)
arch=$(basename "$build")
case $arch in
  win32) echo "Running the i686 build ($build): $VANTREL_ARCH_WHY." ;;
  win64) echo "Running the x86_64 build under wine64 ($build): $VANTREL_ARCH_WHY." ;;
  *) echo "run-clock.sh: $build is neither a win32 nor a win64 build folder" >&2; exit 2 ;;
esac
run=$build/run
prefix=$build/wineprefix-run
mkdir -p "$run"
cp "$build/Vantrel.exe" "$build/digifaw.ttf" "$run/"
# A first run gets a sample config.ini: the first monitor, the usual layout,
# a one-hour programme starting in ten minutes. Later runs keep their own.
if [ ! -f "$run/config.ini" ]; then
  start=$(date -d '+10 minutes' '+%Y/%-m/%-d/%-H/%-M/0')
  printf '[配置项]\n开播时间=%s\n节目时长=60\n[显示区域]\n显示器=1\n左边=0\n顶边=0\n文字边距微调=10\n数字边距微调=30\n字体大小=300\n[自动化]\n自动重置=真\n等待时间=60\n' "$start" \
    | sed 's/$/\r/' | iconv -f UTF-8 -t GBK >"$run/config.ini"
fi
export WINEPREFIX=$prefix
vantrel_wine_env "$arch"

first_run() {
  if [ ! -f "$prefix/system.reg" ]; then
    echo "Preparing the Wine prefix $prefix ..."
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
  bash "$(dirname "$0")/../tests/support/install-font.sh" "$prefix" "$run/digifaw.ttf"
}

if [ -n "${DISPLAY:-}" ]; then
  first_run
  echo "Starting the clock from $run (Alt+Q quits, Alt+S shows the settings)."
  cd "$run" && exec wine Vantrel.exe
fi

display=""
for n in $(seq 140 180); do
  if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }
Xvfb :$display -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'wineserver -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=:$display
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.1; done
first_run
echo "No display: running the clock on a virtual one (:$display)."
(cd "$run" && exec wine Vantrel.exe) &
sleep 6
shot=$build/screenshot.png
xwd -root -silent | convert xwd:- "$shot"
echo "Screenshot saved to $shot"
