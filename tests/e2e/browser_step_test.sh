#!/usr/bin/env bash
# The browser view when the studio PC's clock is stepped back 20 s: the x86_64
# Vantrel.exe under wine64 with libfaketime preloaded, whose timestamp file
# steps the program's clock (only its clock: the machine's stays, and the
# program gets no WM_TIMECHANGE, so it must notice the jump itself). Headless
# Chromium on its view: the digits follow within 1.5 s and agree with the
# clock window's. libfaketime steps only 64-bit programs here, so this test
# runs the x86_64 build in a 64-bit Wine prefix of its own, whichever build
# the other end-to-end tests run.
. "$(dirname "$0")/lib.sh"

# The x86_64 build: this one, or the one beside it.
if [ "${VANTREL_ARCH:-}" = win64 ]; then build64=$build; else build64=$(dirname "$build")/win64; fi
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
for needed in "$build64/Vantrel.exe" "$build64/probe.exe" "$build64/digifaw.ttf" "$faketime_lib" /usr/lib/wine/wine64; do
  if [ ! -e "$needed" ]; then
    echo "SKIP: $needed is missing (build the x86_64 programs; install faketime, wine64)"
    exit 77
  fi
done

if [ "${VANTREL_ARCH:-}" != win64 ]; then
  # A 64-bit prefix of this test's own, on the same display.
  # shellcheck disable=SC1091
  . "$source/tools/wine-arch.sh"
  vantrel_wine_env win64
  export WINEPREFIX=$build/wineprefix-steps64
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
fi

port=$(free_port) || fail "no free port"
make_app_dir "$(studio_config "$(date -d '+2 hours' +%Y/%-m/%-d/%-H/%-M/%-S)" 60 假 0)
[远程控制]
启用=真
端口=$port
[提醒]
同步指示=真"
cp "$build64/Vantrel.exe" "$build64/digifaw.ttf" "$work/"
stamp=$work/faketime-stamp
echo +0 >"$stamp"
# The Wine server runs unstepped; only the program reads the stamp.
wineserver -p10
(cd "$work" && LD_PRELOAD=$faketime_lib FAKETIME_TIMESTAMP_FILE=$stamp FAKETIME_NO_CACHE=1 \
  FAKETIME_DONT_FAKE_MONOTONIC=1 exec wine Vantrel.exe) &
app_pid=$!
wine "$build64/probe.exe" wait Vantrel 30 || fail "the clock window did not appear"
wait_for "curl -sf -o /dev/null 'http://127.0.0.1:$port/api/state'" || fail "the port does not answer"
node "$source/tests/e2e/browser_step.js" "$port" "$work" "$stamp" "$build64/probe.exe" || fail "in the browser"
