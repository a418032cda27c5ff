#!/usr/bin/env bash
# Speed figures of the clock.
#
#   bench/run.sh BUILD_DIR     BUILD_DIR holds the native/, win32/ and win64/ builds (make bench: build)
#
#   BENCH_VANTREL=PATH         measure another Vantrel.exe in part 3 (an older build, for a
#                              before-and-after comparison); its flip delay is measured only
#                              where its read-outs carry their names
#
# The Windows figures come from the build this machine runs (tools/wine-arch.sh): the i686
# one where 32-bit programs execute, else the x86_64 one under wine64.
#
# 1. countdown_bench (native): the per-tick decisions, Google Benchmark.
# 2. tick_bench.exe under Wine: each timer handler's work on a real clock window.
#    ntp_bench.exe under Wine: the offset error of 100 NTP queries against a fake server on
#    127.0.0.1 with a 50 ms round trip.
# 3. Vantrel.exe under Wine on the test desktop, on air: a 60-minute programme that started 5
#    minutes ago, so that all three read-outs count. The CPU of its process and of the wineserver
#    over BENCH_SECONDS (default 60), then how late each read-out and the time page's local time
#    change after the second boundary (the flip delay), over BENCH_SAMPLES changes (default 120).
#    Over the same seconds, wake_floor (native) measures how late this machine wakes a plain
#    sleeping thread, and how long it takes to hand over to a thread on the same CPU and on
#    another: the part of a late flip that is the machine's, not the program's.
# 4. The flip delay once more with every Wine process (the program, the probe, the Wine server)
#    on CPU 0 (BENCH_ONE_CPU=0 skips it): the program's own delay, without the cost of waking
#    the Wine server on another CPU.
# A summary of the figures comes last; everything is also kept in BUILD_DIR/bench-out.
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
root=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
native=$root/native
# shellcheck disable=SC1091
. "$source_dir/tools/wine-arch.sh"
vantrel_pick_arch
win=$root/$VANTREL_ARCH
seconds=${BENCH_SECONDS:-60}
samples=${BENCH_SAMPLES:-120}
out=$root/bench-out
app=$out/app

fail() { echo "bench: $*" >&2; exit 1; }
for f in countdown_bench wake_floor; do
  [ -x "$native/$f" ] || fail "no $native/$f: build first (make build)"
done
for f in tick_bench.exe ntp_bench.exe Vantrel.exe probe.exe digifaw.ttf; do
  [ -f "$win/$f" ] || fail "no $win/$f: build first (make build)"
done
vantrel_exe=${BENCH_VANTREL:-$win/Vantrel.exe}
[ -f "$vantrel_exe" ] || fail "no $vantrel_exe"
mkdir -p "$out"

export VANTREL_BUILD=$win VANTREL_ARCH
echo "Windows figures from $win: $VANTREL_ARCH_WHY."
app_pid=""
finish() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  bash "$source_dir/tests/support/test-env.sh" stop >/dev/null 2>&1 || true
}
trap finish EXIT

echo "== test desktop"
bash "$source_dir/tests/support/test-env.sh" start
# shellcheck disable=SC1091
. "$win/test-env"

echo
echo "== countdown_bench (native, portable decisions)"
"$native/countdown_bench" --benchmark_min_time=0.2 2>&1 | tee "$out/countdown_bench.txt"

echo
echo "== tick_bench.exe (Wine, real clock window)"
wine "$win/tick_bench.exe" 10 2>&1 | tr -d '\r' | tee "$out/tick_bench.txt"

echo
echo "== ntp_bench.exe (Wine, fake NTP server on 127.0.0.1)"
wine "$win/ntp_bench.exe" 100 2>&1 | tr -d '\r' | tee "$out/ntp_bench.txt"

echo
echo "== Vantrel.exe (Wine)"
rm -rf "$app"
mkdir -p "$app"
cp "$vantrel_exe" "$app/Vantrel.exe"
cp "$win/digifaw.ttf" "$app/"
echo "Measuring $vantrel_exe"
start=$(date -d '-5 minutes' '+%Y/%-m/%-d/%-H/%-M/%-S')
iconv -f UTF-8 -t GBK <<EOT | sed 's/$/\r/' >"$app/config.ini"
[配置项]
开播时间=$start
节目时长=60
[显示区域]
显示器=1
左边=0
顶边=0
文字边距微调=10
数字边距微调=30
字体大小=300
[自动化]
自动重置=假
等待时间=0
EOT
(cd "$app" && exec wine Vantrel.exe) >"$out/vantrel.log" 2>&1 &
app_pid=$!
wine "$win/probe.exe" wait Vantrel 30 || fail "the clock window did not appear"
# Start-up (fonts, settings window) is over well before this.
sleep 3

# Processes of this run's Wine prefix, by the pattern pgrep -f takes; other runs on the same
# machine have prefixes of their own.
ours() {
  local p
  for p in $(pgrep -f "$1" || true); do
    if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      echo "$p"
    fi
  done
}
# The program itself, not a launcher still waiting for it: the process Wine named Vantrel.exe,
# running in the program folder.
vantrel_pid=""
for p in $(ours 'Vantrel\.exe'); do
  if [ "$(cat "/proc/$p/comm" 2>/dev/null)" = Vantrel.exe ] &&
     [ "$(readlink "/proc/$p/cwd")" = "$app" ]; then
    vantrel_pid=$p
  fi
done
[ -n "$vantrel_pid" ] || fail "no Vantrel.exe process running in $app"
server_pid=$(ours 'wineserver' | head -1)
[ -n "$server_pid" ] || fail "no wineserver for $WINEPREFIX"
# The prefix's other Wine processes (explorer.exe, services.exe ...) and the X server, for
# information only.
others=$(ours '\.exe' | grep -vx "$vantrel_pid" | tr '\n' ' ' || true)
xvfb_pid=$(cat "$win/xvfb.pid")

# utime + stime in clock ticks; the fields after the ")" that closes the command name.
cpu_ticks() {
  local total=0 p
  for p in "$@"; do
    [ -r "/proc/$p/stat" ] || continue
    total=$((total + $(sed 's/.*) //' "/proc/$p/stat" | awk '{ print $12 + $13 }')))
  done
  echo "$total"
}
hz=$(getconf CLK_TCK)

echo "CPU over $seconds s: Vantrel.exe pid $vantrel_pid, wineserver pid $server_pid"
t0=$(date +%s.%N)
v0=$(cpu_ticks "$vantrel_pid"); s0=$(cpu_ticks "$server_pid")
# shellcheck disable=SC2086
o0=$(cpu_ticks $others); x0=$(cpu_ticks "$xvfb_pid")
sleep "$seconds"
v1=$(cpu_ticks "$vantrel_pid"); s1=$(cpu_ticks "$server_pid")
# shellcheck disable=SC2086
o1=$(cpu_ticks $others); x1=$(cpu_ticks "$xvfb_pid")
t1=$(date +%s.%N)
kill -0 "$vantrel_pid" 2>/dev/null || fail "Vantrel.exe ended during the CPU window"

pct() { awk -v d="$1" -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.2f", 100 * d / hz / (t1 - t0) }'; }
cpu_app=$(pct $((v1 - v0)))
cpu_server=$(pct $((s1 - s0)))
cpu_total=$(pct $((v1 - v0 + s1 - s0)))
cpu_others=$(pct $((o1 - o0)))
cpu_x=$(pct $((x1 - x0)))
wall=$(awk -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.1f", t1 - t0 }')
{
  echo "wall_s=$wall clk_tck=$hz"
  echo "vantrel_ticks=$((v1 - v0)) wineserver_ticks=$((s1 - s0))"
  echo "vantrel_pct=$cpu_app wineserver_pct=$cpu_server total_pct=$cpu_total"
  echo "other_wine_pct=$cpu_others xvfb_pct=$cpu_x"
} | tee "$out/cpu.txt"

echo "Flip delay over $samples changes of each read-out and of the time page's local time"
# The time page's local time is the label of the settings window that shows today's date.
watched="BeijingReadout,StartReadout,EndReadout,参数设置>~$(date '+%Y')年"
"$native/wake_floor" "$samples" >"$out/wake_floor.txt" &
floor_pid=$!
if latency=$(wine "$win/probe.exe" latency Vantrel "$watched" "$samples" | tr -d '\r'); then
  echo "$latency" | tee "$out/latency.txt"
elif [ -n "${BENCH_VANTREL:-}" ]; then
  latency=""
  echo "Flip delay not measured: the read-outs of $vantrel_exe carry no names the probe knows."
else
  fail "the latency probe saw no change"
fi
wait "$floor_pid" || fail "wake_floor failed"
floor=$(cat "$out/wake_floor.txt")
kill -0 "$vantrel_pid" 2>/dev/null || fail "Vantrel.exe ended during the latency run"

# 4. The flip delay again with the program, the probe and the Wine server on one CPU. Each flip
# is a chain of hand-overs between the program's threads and the Wine server process; where
# the machine is slow to wake a process on another CPU, this run shows what the program does
# without that. Off with BENCH_ONE_CPU=0; skipped on a machine with one CPU.
latency_one_cpu=""
if [ "${BENCH_ONE_CPU:-1}" != 0 ] && [ "$(nproc)" -ge 2 ] && [ -n "$latency" ]; then
  echo
  echo "== Vantrel.exe (Wine), every Wine process on CPU 0"
  kill "$app_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  (cd "$app" && exec taskset -c 0 wine Vantrel.exe) >"$out/vantrel_one_cpu.log" 2>&1 &
  app_pid=$!
  taskset -c 0 wine "$win/probe.exe" wait Vantrel 30 || fail "the clock window did not appear on CPU 0"
  sleep 3
  server_pid=$(ours 'wineserver' | head -1)
  server_cpus=$(taskset -cp "$server_pid" | sed 's/.*: //')
  [ "$server_cpus" = 0 ] || fail "the Wine server runs on CPUs $server_cpus, not 0"
  latency_one_cpu=$(taskset -c 0 wine "$win/probe.exe" latency Vantrel "$watched" "$samples" | tr -d '\r') \
    || fail "the latency probe saw no change on CPU 0"
  echo "$latency_one_cpu" | tee "$out/latency_one_cpu.txt"
fi

field() { tr ' ' '\n' <<<"$1" | grep "^$2=" | cut -d= -f2; }
# The probe's latency lines, one summary line per control.
flip_lines() {
  local line
  while read -r line; do
    [ -n "$line" ] || continue
    echo "  $(field "$line" control): median $(field "$line" median_ms) ms," \
         "p99 $(field "$line" p99_ms) ms, max $(field "$line" max_ms) ms," \
         "$(field "$line" over_5ms) of $(field "$line" samples) changes over 5 ms"
  done <<<"$1"
}
{
  echo
  echo "== Summary"
  echo "Per-tick work on the real clock window (tick_bench.exe, Wine):"
  grep -E '^(tick|repaint|timers)' "$out/tick_bench.txt" | sed 's/^/  /'
  echo "NTP offset error over 100 queries, 50 ms symmetric round trip (ntp_bench.exe, Wine):"
  ntp=$(grep '^ntp ' "$out/ntp_bench.txt" || true)
  echo "  median $(field "$ntp" offset_error_median_ms) ms, max $(field "$ntp" offset_error_max_ms) ms" \
       "(round trip median $(field "$ntp" round_trip_median_ms) ms)"
  echo "Portable decisions (countdown_bench, native, time per call):"
  awk '/^BM_/ { printf "  %-30s %s %s\n", $1, $2, $3 }' "$out/countdown_bench.txt"
  echo "Vantrel.exe running $wall s (on air, 60 min programme), % of one core:"
  echo "  Vantrel.exe $cpu_app %, wineserver $cpu_server %, total $cpu_total %" \
       "(not counted: other Wine processes $cpu_others %, Xvfb $cpu_x %)"
  echo "Flip delay after the second boundary (the text of each read-out):"
  flip_lines "$latency"
  echo "This machine over the same seconds (wake_floor, native):"
  while read -r line; do
    [ -n "$line" ] || continue
    name=${line%% *}
    case $name in
      wake_floor) what="a sleeping thread wakes after"; over=over_5ms; limit="5 ms" ;;
      hop_same_cpu) what="handing over to a thread on the same CPU takes"; over=over_1ms; limit="1 ms" ;;
      *) what="handing over to a thread on another CPU takes"; over=over_1ms; limit="1 ms" ;;
    esac
    echo "  $what: median $(field "$line" median_ms) ms, p99 $(field "$line" p99_ms) ms," \
         "max $(field "$line" max_ms) ms, $(field "$line" "$over") of $(field "$line" samples) over $limit"
  done <<<"$floor"
  if [ -n "$latency_one_cpu" ]; then
    echo "Flip delay with Vantrel.exe, the probe and the Wine server all on CPU 0:"
    flip_lines "$latency_one_cpu"
  fi
} | tee "$out/summary.txt"
