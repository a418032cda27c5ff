#!/usr/bin/env bash
# With an NTP server of our own answering for every built-in server name, the
# time page shows the Beijing time as the PC clock plus the measured offset,
# and under it how far the PC clock is off and the round trip. The program and the server run
# in a network and mount namespace of their own, with /etc/hosts pointing every
# name at 127.0.0.1, so no request leaves this machine. The sync lamp asks the same server, and
# the control port reports the last answer and the lamp.
. "$(dirname "$0")/lib.sh"

command -v ip >/dev/null || fail "no ip command (iproute2)"
unshare -mn true 2>/dev/null || fail "cannot make a network and mount namespace (unshare -mn)"
make_app_dir "$(studio_config 2030/5/1/8/30/0 60 假 0)
[提醒]
同步指示=真
[远程控制]
启用=真
端口=8750
口令=t"
{
  echo "127.0.0.1 localhost"
  sed -n '/BuiltInNtpServers =/,/;/p' "$source/timesync/ntp_packet.h" \
    | grep -o '"[a-z0-9.-]\+' | tr -d '"' | sed 's/^/127.0.0.1 /'
} >"$work/hosts"
grep -q 'ntp.aliyun.com' "$work/hosts" || fail "no server names found"

# Wine's sockets belong to its server process: the program's Wine server has
# to start inside the namespace too, so none may be running now.
wineserver -k 2>/dev/null || true
timeout 10 wineserver -w 2>/dev/null || true

# The server's clock is 0.125 s ahead (so the PC is 0.125 s behind: "-0.125"), the path 19 ms each way.
unshare -mn bash -c 'ip link set lo up && mount --bind "$1" /etc/hosts &&
  { python3 "$2" 0.125 0.019 60 >/dev/null 2>&1 & } && cd "$3" && exec wine Vantrel.exe' \
  _ "$work/hosts" "$source/tests/support/fake_ntp_server.py" "$work" &
app_pid=$!
wait_x_window 参数设置 30 || fail "no settings window"
wait_shown 参数设置 20 || fail "no settings window"
select_page 2

sample_ok() { [[ "$(control_text 参数设置 ClockOffsetLabel)" =~ ^本机偏差\ -0\.1[0-9]{2}\ 秒\ \ 往返\ [0-9]+\ 毫秒$ ]]; }
wait_for sample_ok || fail "offset line shows $(control_text 参数设置 ClockOffsetLabel)"
sample=$(control_text 参数设置 ClockOffsetLabel)
pass "offset line: $sample"

# The Beijing time is UTC + 8 h + the offset, to well within a second.
beijing=$(control_text 参数设置 BeijingTime)
now=$(date -u +%s.%N)
[[ "$beijing" =~ ^([0-9]+-[0-9]+-[0-9]+)\ ([0-9]+):([0-9]+):([0-9]+):([0-9]+)$ ]] \
  || fail "Beijing time shows $beijing"
shown=$(date -u -d "${BASH_REMATCH[1]} ${BASH_REMATCH[2]}:${BASH_REMATCH[3]}:${BASH_REMATCH[4]}" +%s)
off=$(awk -v s="$shown" -v ms="${BASH_REMATCH[5]}" -v n="$now" \
  'BEGIN { printf "%.3f", s + ms / 1000 - 8 * 3600 - n }')
awk -v d="$off" 'BEGIN { exit !(d > -0.5 && d < 0.7) }' \
  || fail "Beijing time $beijing is $off s from UTC + 8 h"
pass "Beijing time $beijing: $off s from UTC + 8 h, the server being 0.125 s ahead"

# The control port, inside the namespace: the last answer and the lamp (amber: 125 ms off).
server_pid=$(pgrep -f fake_ntp_server.py | head -1)
[ -n "$server_pid" ] || fail "the fake server is gone"
state() { nsenter -t "$server_pid" -n curl -s --max-time 5 http://127.0.0.1:8750/api/state; }
lamp_ok() { state | /usr/bin/python3 -c '
import json, sys
j = json.load(sys.stdin)
ntp, lamp = j["ntp"], j["lamp"]
sys.exit(not (ntp and lamp and lamp["colour"] == "amber" and lamp["offset_ms"] is not None
              and -140 < ntp["offset_ms"] < -110 and -140 < lamp["offset_ms"] < -110
              and ntp["round_trip_ms"] >= 30 and 0 <= ntp["age_s"] < 120))'; }
wait_for lamp_ok || fail "the state's NTP figures and lamp: $(state)"
pass "state: $(state | /usr/bin/python3 -c 'import json,sys; j=json.load(sys.stdin); print(j["ntp"], j["lamp"])')"
probe close Vantrel; probe answer 退出程序 ok; wait_app 20
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
