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
#    rundown_bench (native): a rundown of 7 days x 500 programmes read from its CSV file, written
#    back, checked for overlaps, and the programme shown and the next one found.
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
# 5. Side by side, each on a fresh Vantrel.exe (BENCH_COMPARE=0 skips it): the control port off,
#    on with no viewer, and with BENCH_VIEWERS (default 200) WebSocket viewers on the feed, whose
#    pushes they time; every cue on, with a fake NTP server for the sync lamp. CPU over
#    BENCH_COMPARE_SECONDS (default 20), the flip delay over BENCH_COMPARE_SAMPLES changes
#    (default 60). Also the port on with a rundown of 7 days x 500 programmes beside the exe, against
#    the port on without one: what the rundown costs the ticks. And a rundown of 3-second
#    programmes, so that the start, the end and the move of the start happen every 3 s, with
#    events out off and then on (事件OSC and 事件HTTP to 127.0.0.1: an OSC port nobody reads and
#    an HTTP port that refuses): what sending the events costs the flips.
# 6. bench/events_bench.sh: how late the start event's OSC message arrives after the second the
#    rows turned, over BENCH_STARTS programmes (BENCH_EVENTS=0 skips it).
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
for f in countdown_bench rundown_bench wake_floor; do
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
helper_pids=""
finish() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  local p
  for p in $helper_pids; do kill "$p" 2>/dev/null || true; done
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
echo "== rundown_bench (native, 3,500 programmes)"
"$native/rundown_bench" --benchmark_min_time=0.2 2>&1 | tee "$out/rundown_bench.txt"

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
# The programme on air: it started 5 minutes ago and lasts 60 minutes. Lines given as arguments
# are added at the end (further sections).
# 节目单.csv of 7 days x 500 programmes (GBK, as Excel saves it): each weekday's programmes 172 s
# apart, 120 s long, so that one is always near and the rows change programme every few minutes.
write_rundown() {
  /usr/bin/python3 - <<'EOT'
import sys
days = "一二三四五六日"
lines = ["开始,时长,节目名称,日期"]
for d, day in enumerate(days):
    for i in range(500):
        t = i * 172 + d
        lines.append(f"{t // 3600}:{t // 60 % 60:02d}:{t % 60:02d},0:02:00,节目{d}-{i},{day}")
sys.stdout.buffer.write(("\r\n".join(lines) + "\r\n").encode("gbk"))
EOT
}

# 节目单.csv of programmes of 3 s back to back, from 15 s from now for 15 minutes.
write_short_rundown() {
  local t0 i
  t0=$(($(date +%s) + 15))
  {
    printf '开始,时长,节目名称,日期\n'
    for ((i = 0; i < 300; i++)); do
      printf '%s,0:00:03,p%d,\n' "$(date -d "@$((t0 + 3 * i))" +%-H:%M:%S)" "$i"
    done
  } | iconv -f UTF-8 -t GBK | sed 's/$/\r/'
}

write_config() {
  local start
  start=$(date -d '-5 minutes' '+%Y/%-m/%-d/%-H/%-M/%-S')
  {
    cat <<EOT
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
    [ $# -eq 0 ] || printf '%s\n' "$@"
  } | iconv -f UTF-8 -t GBK | sed 's/$/\r/' >"$app/config.ini"
}
write_config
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
    if tr '\0' '\n' 2>/dev/null <"/proc/$p/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      echo "$p"
    fi
  done
}
# The program itself, not a launcher still waiting for it: the process Wine named Vantrel.exe,
# running in the program folder. Sets vantrel_pid.
find_vantrel() {
  local p
  vantrel_pid=""
  for p in $(ours 'Vantrel\.exe'); do
    if [ "$(cat "/proc/$p/comm" 2>/dev/null)" = Vantrel.exe ] &&
       [ "$(readlink "/proc/$p/cwd")" = "$app" ]; then
      vantrel_pid=$p
    fi
  done
  [ -n "$vantrel_pid" ] || fail "no Vantrel.exe process running in $app"
}
find_vantrel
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

# 5. Side by side, each on a fresh Vantrel.exe with the programme of part 3 (BENCH_COMPARE=0
# skips this; so does BENCH_VANTREL): the control port off and every cue off; the port on with
# nothing connected; the port with BENCH_VIEWERS WebSocket viewers (default 200,
# bench/feed_viewers.py); every cue on. Each run: the CPU over BENCH_COMPARE_SECONDS (default 20),
# the window thread's apart, then the flip delay of the three read-outs over
# BENCH_COMPARE_SAMPLES changes (default 60). Each run has a network and mount namespace of its
# own, as the end-to-end test of the time page does: a loopback of its own for the port and the
# viewers, and /etc/hosts naming 127.0.0.1 for every time server, where in the cues run
# tests/support/fake_ntp_server.py answers the sync lamp.
compare_seconds=${BENCH_COMPARE_SECONDS:-20}
compare_samples=${BENCH_COMPARE_SAMPLES:-60}
viewers=${BENCH_VIEWERS:-200}
compare=""
compare_why=""
if [ "${BENCH_COMPARE:-1}" = 0 ]; then
  compare_why="BENCH_COMPARE=0"
elif [ -n "${BENCH_VANTREL:-}" ]; then
  compare_why="BENCH_VANTREL is set"
elif ! command -v ip >/dev/null || ! unshare -mn true 2>/dev/null; then
  compare_why="no network and mount namespace here (unshare -mn, ip)"
elif ! /usr/bin/python3 -c 'import websockets' 2>/dev/null; then
  compare_why="no python3-websockets for /usr/bin/python3"
else
  compare=1
fi

port=8750
readouts="BeijingReadout,StartReadout,EndReadout"
{
  echo "127.0.0.1 localhost"
  sed -n '/BuiltInNtpServers =/,/;/p' "$source_dir/timesync/ntp_packet.h" \
    | grep -o '"[a-z0-9.-]\+' | tr -d '"' | sed 's/^/127.0.0.1 /'
} >"$out/hosts"

# Ends the running program and its prefix's Wine server, so that the next one starts in a
# namespace of its own.
stop_app() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  wineserver -k 2>/dev/null || true
  timeout 20 wineserver -w 2>/dev/null || true
  app_pid=""
}

# launch NAME NTP_LIFETIME VIEWERS LIFETIME: Vantrel.exe in a namespace of its own, with the
# fake NTP server for NTP_LIFETIME seconds (0: none) and VIEWERS feed viewers ending after
# LIFETIME seconds at the latest (0: none). The helpers' process ids go to $out/NAME-*.pid.
launch() {
  stop_app
  rm -f "$out/$1"-*.pid "$out/$1-viewers.txt" "$out/$1-viewers.txt.ready" "$out/$1.stop"
  # shellcheck disable=SC2016
  unshare -mn bash -c '
    ip link set lo up && mount --bind "$1/hosts" /etc/hosts || exit 1
    if [ "$3" != 0 ]; then
      /usr/bin/python3 "$7/tests/support/fake_ntp_server.py" 0.02 0.002 "$3" >/dev/null 2>&1 &
      echo $! >"$1/$2-ntp.pid"
    fi
    if [ "$4" != 0 ]; then
      /usr/bin/python3 "$7/bench/feed_viewers.py" "$6" "$4" "$5" "$1/$2.stop" \
        "$1/$2-viewers.txt" >"$1/$2-viewers.log" 2>&1 &
      echo $! >"$1/$2-viewers.pid"
    fi
    cd "$8" && exec wine Vantrel.exe' \
    _ "$out" "$1" "$2" "$3" "$4" "$port" "$source_dir" "$app" >"$out/$1.log" 2>&1 &
  app_pid=$!
  # The Wine server must be the one started in the namespace (it owns the program's sockets):
  # nothing else of this prefix runs before it is there.
  local server=""
  for _ in $(seq 100); do
    server=$(ours 'wineserver' | head -1)
    [ -n "$server" ] && break
    kill -0 "$app_pid" 2>/dev/null || fail "$1: Vantrel.exe did not start (see $out/$1.log)"
    sleep 0.2
  done
  [ -n "$server" ] || fail "$1: no Wine server started"
  [ "$(readlink "/proc/$server/ns/net")" != "$(readlink /proc/self/ns/net)" ] \
    || fail "$1: the Wine server runs outside the namespace"
  wine "$win/probe.exe" wait Vantrel 30 || fail "$1: the clock window did not appear"
  sleep 3
  local f
  for f in "$out/$1"-*.pid; do
    [ -f "$f" ] && helper_pids="$helper_pids $(cat "$f")"
  done
  find_vantrel
}

# One thread's utime + stime in clock ticks.
thread_ticks() {
  [ -r "/proc/$1/task/$2/stat" ] || { echo 0; return; }
  sed 's/.*) //' "/proc/$1/task/$2/stat" | awk '{ print $12 + $13 }'
}

# measure NAME: the running program's CPU over compare_seconds, then its flip delay; writes
# $out/NAME.txt. Wine gives its threads no names of their own (a thread description does not
# reach /proc), but the program's window thread is the process's first one (tid = pid).
measure() {
  local name=$1 server t0 t1 v0 v1 w0 w1 s0 s1 tids before="" after="" tid latency
  server=$(ours 'wineserver' | head -1)
  [ -n "$server" ] || fail "$name: no wineserver"
  tids=$(ls "/proc/$vantrel_pid/task")
  for tid in $tids; do before="$before $tid:$(thread_ticks "$vantrel_pid" "$tid")"; done
  t0=$(date +%s.%N)
  # The window thread's ticks are read within the process's, so that they never exceed them.
  v0=$(cpu_ticks "$vantrel_pid"); w0=$(thread_ticks "$vantrel_pid" "$vantrel_pid")
  s0=$(cpu_ticks "$server")
  sleep "$compare_seconds"
  w1=$(thread_ticks "$vantrel_pid" "$vantrel_pid"); v1=$(cpu_ticks "$vantrel_pid")
  s1=$(cpu_ticks "$server")
  t1=$(date +%s.%N)
  for tid in $tids; do after="$after $tid:$(thread_ticks "$vantrel_pid" "$tid")"; done
  kill -0 "$vantrel_pid" 2>/dev/null || fail "$name: Vantrel.exe ended during the CPU window"
  share() { awk -v d="$1" -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.2f", 100 * d / hz / (t1 - t0) }'; }
  latency=$(wine "$win/probe.exe" latency Vantrel "$readouts" "$compare_samples" | tr -d '\r') \
    || fail "$name: the latency probe saw no change"
  kill -0 "$vantrel_pid" 2>/dev/null || fail "$name: Vantrel.exe ended during the latency run"
  {
    echo "run=$name wall_s=$(awk -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.1f", t1 - t0 }')" \
         "vantrel_pct=$(share $((v1 - v0))) window_thread_pct=$(share $((w1 - w0)))" \
         "other_threads_pct=$(share $((v1 - v0 - w1 + w0))) wineserver_pct=$(share $((s1 - s0)))" \
         "threads=$(wc -w <<<"$tids")"
    # Each thread's ticks over the window, busiest first.
    echo "thread_ticks=$(awk -v before="$before" -v after="$after" 'BEGIN {
      n = split(before, b, " "); split(after, a, " ")
      for (i = 1; i <= n; i++) { split(b[i], x, ":"); split(a[i], y, ":"); print x[1] ":" y[2] - x[2] }
    }' | sort -t: -k2,2nr | paste -sd, -)"
    echo "$latency"
  } | tee "$out/$name.txt"
}

if [ -n "$compare" ]; then
  echo
  echo "== Vantrel.exe (Wine): the control port and the cues, side by side"
  lifetime=$((compare_seconds + compare_samples + 120))
  port_section=("[远程控制]" "启用=真" "端口=$port" "局域网=假" "口令=bench")
  # The end, 55 minutes away, lies within every threshold: the end row is red and blinks for
  # the whole run; overtime would follow the end.
  cue_section=("[提醒]" "结束预警秒数=7200" "结束危险秒数=3600" "闪烁秒数=3600" "超时显示=真" "同步指示=真")

  echo "-- port off, cues off"
  write_config
  launch plain 0 0 0
  measure plain

  echo "-- port on, no viewer"
  write_config "${port_section[@]}"
  launch port_idle 0 0 0
  measure port_idle

  echo "-- port on, $viewers viewers"
  write_config "${port_section[@]}"
  launch port_viewers 0 "$viewers" "$lifetime"
  for _ in $(seq 120); do
    [ -f "$out/port_viewers-viewers.txt.ready" ] && break
    sleep 0.5
  done
  [ -f "$out/port_viewers-viewers.txt.ready" ] || fail "the feed viewers did not connect"
  echo "viewers: $(cat "$out/port_viewers-viewers.txt.ready")"
  measure port_viewers
  touch "$out/port_viewers.stop"
  for _ in $(seq 60); do
    [ -f "$out/port_viewers-viewers.txt" ] && break
    sleep 0.5
  done
  [ -f "$out/port_viewers-viewers.txt" ] || fail "the feed viewers wrote no figures"
  tee -a "$out/port_viewers.txt" <"$out/port_viewers-viewers.txt"

  echo "-- port on, a rundown of 3,500 programmes"
  write_config "${port_section[@]}"
  write_rundown >"$app/节目单.csv"
  launch rundown 0 0 0
  measure rundown
  stop_app
  rm -f "$app/节目单.csv"

  echo "-- 3-second programmes, events out off"
  write_config
  write_short_rundown >"$app/节目单.csv"
  launch events_off 0 0 0
  measure events_off
  stop_app

  echo "-- 3-second programmes, events out on"
  write_config "[远程控制]" "事件OSC=127.0.0.1:9000" "事件HTTP=http://127.0.0.1:9/hook?e={event}&n={name}"
  write_short_rundown >"$app/节目单.csv"
  launch events_on 0 0 0
  measure events_on
  stop_app
  rm -f "$app/节目单.csv"

  echo "-- every cue on, fake NTP server"
  write_config "${cue_section[@]}"
  launch cues "$lifetime" 0 0
  measure cues
  # The lamp's colour after the run: green once the fake server has answered.
  lamp=$(wine "$win/probe.exe" colours Vantrel SyncLamp 1 250 2>/dev/null | tr -d '\r' \
         | awk '{ print $NF }' | sort | uniq -c | sort -nr | awk 'NR == 1 { print $2 }' || true)
  echo "sync_lamp=${lamp:-unknown}" | tee -a "$out/cues.txt"
  stop_app
fi

events_why=""
if [ "${BENCH_EVENTS:-1}" = 0 ]; then
  events_why="BENCH_EVENTS=0"
else
  echo
  echo "== events_bench.sh: the start event's arrival"
  stop_app
  bash "$source_dir/bench/events_bench.sh" "$win" | tee "$out/events_bench.txt"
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
# One run of part 5 on a line: its CPU, then median/p99 of each read-out's flip delay.
compare_line() {
  local first flips="" line
  first=$(head -1 "$out/$2.txt")
  while read -r line; do
    [[ $line == control=* ]] || continue
    flips="$flips${flips:+, }$(field "$line" control | sed 's/Readout$//')"
    flips="$flips $(field "$line" median_ms)/$(field "$line" p99_ms) ($(field "$line" over_5ms) over 5 ms)"
  done <"$out/$2.txt"
  echo "  $1: Vantrel.exe $(field "$first" vantrel_pct) % (window thread" \
       "$(field "$first" window_thread_pct) %, other threads $(field "$first" other_threads_pct) %)," \
       "wineserver $(field "$first" wineserver_pct) %; flip $flips"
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
  echo "Rundown of 7 days x 500 programmes (rundown_bench, native; wall and CPU time per call):"
  awk '/^BM_/ { printf "  %-30s %s %s (CPU %s %s)\n", $1, $2, $3, $4, $5 }' "$out/rundown_bench.txt"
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
  if [ -n "$compare" ]; then
    echo "Side by side, each a fresh Vantrel.exe on the same programme: CPU over $compare_seconds s" \
         "(% of one core), then the flip delay of each read-out over $compare_samples changes" \
         "(median/p99 ms, and how many changes came over 5 ms late):"
    ready=$(cat "$out/port_viewers-viewers.txt.ready")
    compare_line "port off, cues off" plain
    compare_line "port on, no viewer" port_idle
    compare_line "port on, $(field "$ready" connected) of $viewers viewers" port_viewers
    compare_line "port on, rundown of 3,500" rundown
    compare_line "3-second programmes, events off" events_off
    compare_line "3-second programmes, events on" events_on
    compare_line "every cue on" cues
    feed=$(cat "$out/port_viewers-viewers.txt")
    echo "  The feed's push after the second boundary, as the $(field "$feed" connected) viewers" \
         "received it: median $(field "$feed" median_ms) ms, p99 $(field "$feed" p99_ms) ms," \
         "max $(field "$feed" max_ms) ms over $(field "$feed" pushes) pushes; from the first" \
         "viewer to the last: median $(field "$feed" spread_median_ms) ms," \
         "max $(field "$feed" spread_max_ms) ms"
    echo "  Viewers refused at connecting: $(field "$feed" refused) of $viewers; lost later:" \
         "$(field "$feed" lost); seconds a viewer missed: $(field "$feed" missed)"
    echo "  Sync lamp after the cues run: $(field "$(tail -1 "$out/cues.txt")" sync_lamp)" \
         "(RGB; green once the fake NTP server answered)"
  else
    echo "The control port and the cues side by side: skipped ($compare_why)."
  fi
  if [ -z "$events_why" ]; then
    echo "The start event over OSC after the second the rows turned (events_bench.sh):"
    tail -1 "$out/events_bench.txt" | sed 's/^/  /'
  else
    echo "The start event's arrival: skipped ($events_why)."
  fi
} | tee "$out/summary.txt"
