#!/usr/bin/env bash
# Events out: a programme of 15 s from the rundown starts a few seconds after
# the program: a real OSC receiver (npm "osc") and an HTTP server on loopback
# get its start (when the rows turn to counting up, the second after the
# start's) and its end (the end row at 00:00:00) once each, with the figures; an HTTP target that
# never answers and one that refuses change nothing of that, the clock's time
# read-out keeps turning with the PC clock, and the page 远程控制 names the
# failure. The control port itself stays off: the targets are the switch.
. "$(dirname "$0")/lib.sh"

export TZ=UTC
[ "$(date +%H%M)" -ge 2357 ] && export TZ=Asia/Shanghai

osc_port=$(free_port) || fail "no free port"
http_port=$(free_port "$osc_port") || fail "no free port"
silent_port=$(free_port "$osc_port" "$http_port") || fail "no free port"
closed_port=$(free_port "$osc_port" "$http_port" "$silent_port") || fail "no free port"
osc_log=$build/e2e/events_out_osc.jsonl
http_log=$build/e2e/events_out_http.log
mkdir -p "$build/e2e"
rm -f "$osc_log" "$http_log"
helpers=()
cleanup() {
  for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
  stop_app
}
trap cleanup EXIT

NODE_PATH=$source/tests/osc/node_modules node "$source/tests/e2e/osc_listen.js" "$osc_port" "$osc_log" \
  >"$build/e2e/events_out_osc.out" 2>&1 &
helpers+=($!)
/usr/bin/python3 - "$http_port" "$http_log" <<'PY' &
import http.server, sys
port, log = int(sys.argv[1]), sys.argv[2]
class Hook(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log, "a") as f:
            f.write(self.path + "\n")
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()
    def log_message(self, *args):
        pass
http.server.HTTPServer(("127.0.0.1", port), Hook).serve_forever()
PY
helpers+=($!)
# Listens and never accepts: connections wait in the backlog, unanswered.
/usr/bin/python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(64)
time.sleep(600)' "$silent_port" &
helpers+=($!)
wait_for "grep -q ready '$build/e2e/events_out_osc.out'" || fail "the OSC receiver did not start"
wait_for "ss -ltn | grep -q ':$http_port '" || fail "the HTTP server did not start"
wait_for "ss -ltn | grep -q ':$silent_port '" || fail "the silent listener did not start"

t0=$(($(date +%s) + 12))
at() { date -d "@$(($1))" +%-H:%M:%S; }
iso() { date -d "@$(($1))" +%Y-%m-%dT%H:%M:%S; }
make_app_dir "$(studio_config 2030/1/1/0/0/0 5 假 0)
[远程控制]
事件OSC=127.0.0.1:$osc_port
事件HTTP=http://127.0.0.1:$silent_port/never http://127.0.0.1:$closed_port/refused http://127.0.0.1:$http_port/hook?e={event}&s={start}&left={remaining}&n={name}"
printf '开始,时长,节目名称,日期\n%s,0:00:15,晚间新闻,\n' "$(at t0)" | iconv -f UTF-8 -t GBK |
  sed 's/$/\r/' >"$work/节目单.csv"
start_app

# The time read-out turns with the PC clock while the targets hang and refuse:
# each read lies between the PC clock before and after it.
samples=0
while (($(date +%s) < t0 + 18)); do
  before=$(date +%s)
  shown=$(control_text Vantrel BeijingReadout)
  after=$(date +%s)
  shown_s=$(date -d "$(date -d "@$before" +%F) $shown" +%s)
  ((shown_s >= before - 1 && shown_s <= after + 1)) ||
    fail "the time read-out $shown lags (read between $(at before) and $(at after))"
  samples=$((samples + 1))
done
((samples >= 10)) || fail "only $samples reads of the time read-out"
pass "the time read-out kept turning over $samples reads"

wait_for "grep -q '/vantrel/event/end' '$osc_log'" || fail "no end over OSC: $(cat "$osc_log" 2>/dev/null)"
wait_for "grep -q 'e=end' '$http_log'" || fail "no end over HTTP: $(cat "$http_log" 2>/dev/null)"
sleep 2  # a second copy of either would have come by now
# Each once, with its figures: start, end and length of the programme, the seconds left, the name.
check_osc() {
  /usr/bin/python3 - "$osc_log" "$1" "$(iso t0)" "$(iso t0+15)" "$2" "$3" <<'PY'
import json, sys
log, event, start, end, left, at = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), sys.argv[6]
found = [json.loads(l) for l in open(log) if json.loads(l)["address"] == "/vantrel/event/" + event]
assert len(found) == 1, f"{event}: {len(found)} messages: {found}"
a = found[0]["args"]
assert a[1] == start and a[2] == end and a[3] == 15, f"{event}: figures {a}"
assert a[4] == left and a[5] == 15 - left, f"{event}: seconds {a}"
assert a[6] == "" and a[7] == "晚间新闻", f"{event}: row and name {a}"
assert a[0] == at, f"{event}: at {a}"
PY
}
check_osc start 14 "$(iso t0+1)" || fail "the start over OSC: $(cat "$osc_log")"
check_osc end 0 "$(iso t0+15)" || fail "the end over OSC: $(cat "$osc_log")"
enc() { /usr/bin/python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1"; }
name=$(enc 晚间新闻)
[ "$(grep -c '^/hook?e=start&' "$http_log")" = 1 ] || fail "start over HTTP: $(cat "$http_log")"
[ "$(grep -c '^/hook?e=end&' "$http_log")" = 1 ] || fail "end over HTTP: $(cat "$http_log")"
grep -qxF "/hook?e=start&s=$(enc "$(iso t0)")&left=14&n=$name" "$http_log" || fail "start's URL: $(cat "$http_log")"
grep -qxF "/hook?e=end&s=$(enc "$(iso t0)")&left=0&n=$name" "$http_log" || fail "end's URL: $(cat "$http_log")"
pass "start and end once each over OSC and HTTP, with their figures"

status=$(control_text 参数设置 EventStatusText)
[[ "$status" == *事件发送失败* ]] || fail "the page does not show the failure: $status"
pass "the page names the failure: ${status##*$'\n'}"

probe close Vantrel; probe answer 退出程序 ok; wait_app
pass "events out"
