# Shared steps of the end-to-end tests: a fresh program folder, Vantrel.exe
# under Wine on the test desktop, the probe, screenshots and pixel counts.
set -euo pipefail
build=${VANTREL_BUILD:?}
source=${VANTREL_SOURCE:?}
# shellcheck disable=SC1091
. "$build/test-env"
test_name=$(basename "$0" .sh)
work=$build/e2e/$test_name
app_pid=""

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

# A clean folder holding Vantrel.exe and digifaw.ttf; $1 (optional) becomes config.ini.
make_app_dir() {
  rm -rf "$work"
  mkdir -p "$work"
  cp "$build/Vantrel.exe" "$build/digifaw.ttf" "$work/"
  if [ $# -gt 0 ] && [ -n "$1" ]; then
    iconv -f UTF-8 -t GBK <<<"$1" | sed 's/$/\r/' >"$work/config.ini"
  fi
}

# Starts the program in the background; $app_pid is the wine process.
start_app() {
  (cd "$work" && exec wine Vantrel.exe) &
  app_pid=$!
  wine "$build/probe.exe" wait Vantrel 20 || fail "the clock window did not appear"
}

# Waits (at most $1 seconds, default 15) for the program to end and sets
# $exit_code. Not to be called in a subshell: only this shell can wait for it.
exit_code=""
wait_app() {
  local limit=${1:-15} waited=0
  while kill -0 "$app_pid" 2>/dev/null && [ "$waited" -lt $((limit * 10)) ]; do
    sleep 0.1; waited=$((waited + 1))
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end within $limit s"
  exit_code=0
  wait "$app_pid" || exit_code=$?
  app_pid=""
}

stop_app() {
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    app_pid=""
  fi
}
trap stop_app EXIT

probe() { wine "$build/probe.exe" "$@"; }

# Prints the probe's line for a control: control|name|class|text|x,y,w,h|visible
control_line() { probe dump "$1" | grep -F "control|$2|" | head -1; }
control_text() { control_line "$1" "$2" | cut -d'|' -f4; }
control_rect() { control_line "$1" "$2" | cut -d'|' -f5; }
window_rect() { probe dump "$1" | head -1 | cut -d'|' -f4; }

screenshot() { xwd -root -silent | convert xwd:- "$1"; }

# Number of pixels in the region WxH+X+Y of image $1 whose colour is near $3
# (an "r,g,b" triple, within a fuzz of 20 %). The target colour must not be white.
count_colour() {
  local image=$1 region=$2 rgb=$3
  convert "$image" -crop "$region" +repage -alpha off -fuzz 20% \
    -fill white -opaque "rgb($rgb)" -fill black +opaque white \
    -format '%[fx:mean] %w %h' info: | awk '{ printf "%d\n", $1 * $2 * $3 + 0.5 }'
}
