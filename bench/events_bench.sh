#!/usr/bin/env bash
# How late the start event arrives: Vantrel.exe under Wine on the test desktop
# with a rundown of BENCH_STARTS (default 20) programmes of 3 s back to back,
# 事件OSC set to a UDP receiver on 127.0.0.1. For each `start` message the
# receiver notes its arrival by the PC clock against the second the rows
# turned to counting up (its `at` argument): the lateness, median and p99.
#
#   bench/events_bench.sh BUILD_DIR/win64     (a Windows build with probe.exe and Vantrel.exe)
#
# Run on the test desktop (tests/support/test-env.sh start), as the e2e tests are.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 WINDOWS_BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
starts=${BENCH_STARTS:-20}
out=$build/bench-out/events
rm -rf "$out"; mkdir -p "$out"
# shellcheck disable=SC1091
. "$build/test-env"
export TZ=UTC
port=$((20000 + RANDOM % 20000))
/usr/bin/python3 - "$port" "$out/arrivals.txt" "$starts" <<'PY' &
import socket, sys, time
port, log, starts = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", port))
seen = 0
with open(log, "w") as f:
    while seen < starts:
        data, _ = s.recvfrom(65536)
        arrived = time.time()
        address = data[:data.index(b"\0")].decode()
        if address != "/vantrel/event/start":
            continue
        # The first argument follows the address and the type tags, each padded to 4 bytes.
        pad = lambda n: (n + 4) & ~3
        rest = data[pad(data.index(b"\0")):]
        rest = rest[pad(rest.index(b"\0")):]
        at = rest[:rest.index(b"\0")].decode()
        f.write(f"{at} {arrived:.6f}\n"); f.flush()
        seen += 1
PY
receiver=$!
t0=$(($(date +%s) + 15))
{
  printf '开始,时长,节目名称,日期\n'
  for ((i = 0; i < starts; i++)); do printf '%s,0:00:03,p%d,\n' "$(date -d "@$((t0 + 3 * i))" +%-H:%M:%S)" "$i"; done
} | iconv -f UTF-8 -t GBK | sed 's/$/\r/' >"$out/节目单.csv"
printf '[配置项]\n开播时间=2030/1/1/0/0/0\n节目时长=5\n[显示区域]\n显示器=1\n左边=0\n顶边=0\n[远程控制]\n事件OSC=127.0.0.1:%s\n' "$port" |
  iconv -f UTF-8 -t GBK | sed 's/$/\r/' >"$out/config.ini"
cp "$build/Vantrel.exe" "$build/digifaw.ttf" "$out/"
(cd "$out" && exec wine Vantrel.exe) &
app=$!
timeout $((3 * starts + 60)) tail --pid=$receiver -f /dev/null || echo "bench: not every start arrived" >&2
wine "$build/probe.exe" close Vantrel >/dev/null 2>&1 || true
wine "$build/probe.exe" answer 退出程序 ok >/dev/null 2>&1 || true
wait "$app" 2>/dev/null || true
kill "$receiver" 2>/dev/null || true
/usr/bin/python3 - "$out/arrivals.txt" <<'PY'
import calendar, sys, time
late = []
for line in open(sys.argv[1]):
    at, arrived = line.split()
    second = calendar.timegm(time.strptime(at, "%Y-%m-%dT%H:%M:%S"))
    late.append((float(arrived) - second) * 1000)
late.sort()
if not late:
    sys.exit("bench: no start event arrived")
p = lambda q: late[min(len(late) - 1, int(q * len(late)))]
print(f"start event lateness over {len(late)} starts: median {p(0.5):.1f} ms, p99 {p(0.99):.1f} ms, max {late[-1]:.1f} ms")
PY
