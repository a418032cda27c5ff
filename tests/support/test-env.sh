#!/usr/bin/env bash
# The shared desktop of a test run: one Xvfb display (1920 x 1080, or
# VANTREL_SCREEN, e.g. 640x480) and one Wine prefix inside the build folder,
# with the clock face installed.
# VANTREL_ARCH (win32 or win64) names the build whose programs run there.
#   test-env.sh start   starts them and records them in $VANTREL_BUILD/test-env
#   test-env.sh stop    ends them
set -euo pipefail
build=${VANTREL_BUILD:?}
arch=${VANTREL_ARCH:-win32}
state=$build/test-env
# shellcheck disable=SC1091
. "$(dirname "$0")/../../tools/wine-arch.sh"
prefix=$build/wineprefix

case "${1:-}" in
  start)
    "$0" stop >/dev/null 2>&1 || true
    display=""
    for n in $(seq 90 130); do
      if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then display=$n; break; fi
    done
    [ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }
    Xvfb :$display -screen 0 "${VANTREL_SCREEN:-1920x1080}x24" -nolisten tcp >"$build/xvfb.log" 2>&1 &
    echo "$!" >"$build/xvfb.pid"
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.1; done
    [ -e /tmp/.X11-unix/X$display ] || { echo "Xvfb did not start" >&2; cat "$build/xvfb.log" >&2; exit 1; }
    {
      echo "export DISPLAY=:$display"
      echo "export WINEPREFIX=$prefix"
      vantrel_wine_exports "$arch"
    } >"$state"
    # shellcheck disable=SC1090
    . "$state"
    if [ ! -f "$prefix/system.reg" ]; then
      wineboot -i >/dev/null 2>&1 || true
    fi
    # Tests start at 100 % display scaling, whatever an interrupted run left.
    wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
    wineserver -w
    bash "$(dirname "$0")/install-font.sh" "$prefix" "$build/digifaw.ttf"
    echo "desktop ready on $DISPLAY, $arch prefix $prefix"
    ;;
  stop)
    if [ -f "$state" ]; then
      # shellcheck disable=SC1090
      . "$state"
      wineserver -k 2>/dev/null || true
    fi
    if [ -f "$build/xvfb.pid" ]; then
      kill "$(cat "$build/xvfb.pid")" 2>/dev/null || true
      rm -f "$build/xvfb.pid"
    fi
    rm -f "$state"
    ;;
  *)
    echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
