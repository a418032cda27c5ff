#!/usr/bin/env bash
# A shared desktop of a test run: one Xvfb display (1920 x 1080, or
# VANTREL_SCREEN, e.g. 640x480) and one Wine prefix inside the build folder,
# with the clock face installed.
# VANTREL_ARCH (win32 or win64) names the build whose programs run there.
# VANTREL_DESKTOP names one of several desktops of the same build (the
# end-to-end tests' lanes, tests/e2e/CMakeLists.txt): each has a display, a
# prefix and so a Wine server of its own. Unset: the build's first desktop.
#   test-env.sh start   starts them and records them in $VANTREL_BUILD/test-env[-NAME]
#   test-env.sh stop    ends them
set -euo pipefail
build=${VANTREL_BUILD:?}
arch=${VANTREL_ARCH:-win32}
suffix=${VANTREL_DESKTOP:+-$VANTREL_DESKTOP}
state=$build/test-env$suffix
# shellcheck disable=SC1091
. "$(dirname "$0")/../../tools/wine-arch.sh"
prefix=$build/wineprefix$suffix

case "${1:-}" in
  start)
    "$0" stop >/dev/null 2>&1 || true
    display=""
    # Desktops set up at the same time may pick the same free number: the X
    # server that holds the number's lock (its process id in /tmp/.XN-lock)
    # has it, the other gives up and the next number is tried.
    for n in $(seq 90 160); do
      [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ] || continue
      Xvfb :$n -screen 0 "${VANTREL_SCREEN:-1920x1080}x24" -nolisten tcp >"$build/xvfb$suffix.log" 2>&1 &
      pid=$!
      echo "$pid" >"$build/xvfb$suffix.pid"
      for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        if [ -e /tmp/.X11-unix/X$n ] && [ "$(tr -dc 0-9 </tmp/.X$n-lock 2>/dev/null)" = "$pid" ]; then
          display=$n
          break
        fi
        sleep 0.1
      done
      [ -n "$display" ] && break
      kill "$pid" 2>/dev/null || true
    done
    [ -n "$display" ] || { echo "Xvfb did not start" >&2; cat "$build/xvfb$suffix.log" >&2; exit 1; }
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
    if [ -f "$build/xvfb$suffix.pid" ]; then
      kill "$(cat "$build/xvfb$suffix.pid")" 2>/dev/null || true
      rm -f "$build/xvfb$suffix.pid"
    fi
    rm -f "$state"
    ;;
  *)
    echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
