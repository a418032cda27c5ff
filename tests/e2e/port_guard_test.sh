#!/usr/bin/env bash
# The control port keeps its feed to its own pages and its places for the
# operator: a page served from another origin cannot read the feed (its
# handshake is refused, and the state is not readable to it either); with 64
# feeds and 64 half-sent requests held open from loopback without the token,
# the operator's change with the token still answers 200 within 1 s, and the
# view in Chromium still connects.
. "$(dirname "$0")/lib.sh"

port=$(free_port) || fail "no free port"
other=$(free_port "$port") || fail "no second free port"
token=s3cret
base="http://127.0.0.1:$port"

make_app_dir "$(studio_config 2030/5/1/8/30/0 60 假 0)
[远程控制]
启用=真
端口=$port
口令=$token"
crowd_pid=""
web_pid=""
cleanup() {
  [ -z "$crowd_pid" ] || kill "$crowd_pid" 2>/dev/null || true
  [ -z "$web_pid" ] || kill "$web_pid" 2>/dev/null || true
  stop_app
}
trap cleanup EXIT
start_app
wait_shown 参数设置 || fail "no settings window"
wait_for "curl -sf -o /dev/null '$base/api/state'" || fail "the port does not answer"

# --- The handshake and Origin, as the port answers them.
handshake() {  # origin (empty: none) -> the status of the handshake
  /usr/bin/python3 - "$port" "$1" <<'PY'
import socket, sys
port, origin = int(sys.argv[1]), sys.argv[2]
s = socket.create_connection(("127.0.0.1", port), timeout=10)
s.sendall(("GET /ws HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n%s\r\n"
           % (port, "Origin: %s\r\n" % origin if origin else "")).encode())
head = b""
while b"\r\n" not in head:
    chunk = s.recv(4096)
    if not chunk:
        break
    head += chunk
print(head.split(b" ")[1].decode() if head.count(b" ") else 0)
PY
}
while read -r origin status; do
  [ "$origin" = - ] && origin=""
  got=$(handshake "$origin")
  [ "$got" = "$status" ] || fail "the handshake with Origin '$origin' answered $got, not $status"
done <<TABLE
- 101
http://127.0.0.1:$port 101
http://localhost:$port 101
http://127.0.0.1:$other 403
http://localhost:$other 403
https://127.0.0.1:$port 403
http://evil.example:$port 403
null 403
TABLE
pass "the handshake: no Origin and this port's own origin 101; any other origin 403"

# --- A page of another origin: a second server on another port.
site=$work/other-site
mkdir -p "$site"
cat >"$site/feed.html" <<PAGE
<!doctype html><meta charset="utf-8"><title>elsewhere</title>
<script>
window.__feed = { opened: false, messages: 0, closed: false, read: null, fetchFailed: false };
const ws = new WebSocket('ws://127.0.0.1:$port/ws');
ws.onopen = () => { window.__feed.opened = true; };
ws.onmessage = () => { window.__feed.messages += 1; };
ws.onclose = () => { window.__feed.closed = true; };
fetch('http://127.0.0.1:$port/api/state').then((r) => r.text())
  .then((t) => { window.__feed.read = t; }, () => { window.__feed.fetchFailed = true; });
</script>
PAGE
python3 -m http.server "$other" --bind 127.0.0.1 --directory "$site" >/dev/null 2>&1 &
web_pid=$!
wait_for "curl -sf -o /dev/null 'http://127.0.0.1:$other/feed.html'" || fail "the second server does not answer"

# --- The crowd: 64 feeds and 64 half-sent requests from loopback, no token.
ready=$work/crowd-ready
python3 "$source/tests/e2e/port_crowd.py" "$port" 64 64 "$ready" &
crowd_pid=$!
wait_for "[ -s '$ready' ]" || fail "the crowd could not connect (alive: $(kill -0 $crowd_pid 2>/dev/null && echo yes || echo no))"
[ "$(cat "$ready")" = "feeds 64 half 64" ] || fail "the crowd: $(cat "$ready")"
pass "64 feeds and 64 half-sent requests held open from loopback"

# The operator's change with the token: 200, within 1 s. Three of them, each
# measured by curl from connecting to the last byte.
for round in 1 2 3; do
  result=$(curl -s -o "$work/change.json" -w '%{http_code} %{time_total}' --max-time 10 \
    "$base/api/start/next-day?token=$token") || true
  read -r status seconds <<<"$result"
  [ "$status" = 200 ] || fail "the change answered '$result' with the port crowded: $(cat "$work/change.json" 2>/dev/null)"
  awk -v s="$seconds" 'BEGIN { exit !(s < 1.0) }' || fail "the change took $seconds s"
  echo "change $round: $status in $seconds s"
done
/usr/bin/python3 -c "import json,sys; j=json.load(open(sys.argv[1])); assert j['start'] == '2030-05-04T08:30:00', j['start']" \
  "$work/change.json" || fail "the start did not move three days"
pass "the operator's change with the token answers 200 within 1 s with the port crowded"

# In Chromium: the page of the other origin reads nothing; the view connects.
node "$source/tests/e2e/browser_view.js" guard "$port" "$work" "http://127.0.0.1:$other/feed.html" ||
  fail "in the browser"
kill -0 "$crowd_pid" 2>/dev/null || fail "the crowd ended early"
kill "$crowd_pid"
wait "$crowd_pid" || true
crowd_pid=""
pass "a page of another origin cannot read the feed; the view connects through the crowd"
