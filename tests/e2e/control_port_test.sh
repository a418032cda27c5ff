#!/usr/bin/env bash
# The control port: the state over HTTP, every change with and without the
# token, values the settings window would refuse, a foreign Host, oversized
# and malformed requests; and config.ini after changes through the port is
# byte for byte what the settings window and Alt+R write for the same change.
. "$(dirname "$0")/lib.sh"

port=$(free_port) || fail "no free port"
token=s3cret
base="http://127.0.0.1:$port"

remote_section() { printf '[远程控制]\n启用=真\n端口=%s\n口令=%s\n' "$port" "$token"; }
initial_config="$(studio_config 2030/5/1/8/30/0 60 假 0)
$(remote_section)"

# curl: prints the status, the body goes to $reply.
reply=$build/e2e/control_port_reply.json
status_of() { curl -s -o "$reply" -w '%{http_code}' --max-time 10 "$@"; }
# A field of the last reply (python expression on `j`).
field() { /usr/bin/python3 -c "import json,sys; j=json.load(open(sys.argv[1])); print($1)" "$reply"; }
config_bytes() { md5sum <"$work/config.ini"; }

make_app_dir "$initial_config"
start_app
wait_shown 参数设置 || fail "no settings window"
wait_for '[ "$(status_of "$base/api/state")" = 200 ]' || fail "the port does not answer"

# --- The state, without a token.
[ "$(status_of "$base/api/state")" = 200 ] || fail "state: $(cat "$reply")"
[ "$(field "j['readouts']['start_caption']")" = "开播倒计：" ] || fail "caption: $(cat "$reply")"
[ "$(field "j['start']")" = "2030-05-01T08:30:00" ] || fail "start: $(field "j['start']")"
[ "$(field "j['programme_minutes']")" = 60 ] || fail "minutes"
[ "$(field "j['phase']")" = before ] || fail "phase"
[ "$(field "j['seconds_since_start']")" = None ] || fail "seconds since the start before it"
[ "$(field "j['clock_shown']")" = True ] || fail "clock shown"
[ "$(field "j['auto_reset']['on']")" = False ] || fail "auto reset"
[ "$(field "j['ntp']")" = None ] || fail "ntp"
[ "$(field "j['readouts']['end']")" = "00:00:00" ] || fail "end read-out"
[[ "$(field "j['local_time']")" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}\.[0-9]{3}$ ]] || fail "local time"
# The read-out and the seconds to the start agree with the screen.
shown=$(control_text Vantrel StartReadout)
status_of "$base/api/state" >/dev/null
IFS=: read -r h m s <<<"$(field "j['readouts']['start']")"
to_start=$(field "j['seconds_to_start']")
(( to_start - (10#$h * 3600 + 10#$m * 60 + 10#$s) <= 1 && to_start - (10#$h * 3600 + 10#$m * 60 + 10#$s) >= -1 )) ||
  fail "seconds to the start $to_start against the read-out $h:$m:$s"
[ "$(field "j['readouts']['start']")" = "$shown" ] || [ "$(control_text Vantrel StartReadout)" != "$shown" ] ||
  fail "read-out $(field "j['readouts']['start']") while the screen shows $shown"
grep -qi 'access-control' <(curl -s -D - -o /dev/null "$base/api/state") && fail "cross-origin headers"
pass "state: caption, read-outs, start, phase and figures as on screen"

# --- Changes refused: nothing changes.
before=$(config_bytes)
check_refused() {  # expected status, then curl arguments
  local want=$1; shift
  local got; got=$(status_of "$@")
  [ "$got" = "$want" ] || fail "$* gave $got, not $want: $(cat "$reply")"
  [ "$(field "j['status']")" = "$want" ] || fail "$*: reply $(cat "$reply")"
}
for route in "start?at=2031-06-02T20:15:00" start/next-day "length?minutes=5" "autoreset?on=1" \
    clock/show clock/hide clock/toggle; do
  check_refused 401 "$base/api/$route"
  check_refused 403 "$base/api/$route$([[ $route == *'?'* ]] && echo '&' || echo '?')token=wrong"
  check_refused 403 -H "Authorization: Bearer S3CRET" "$base/api/$route"
done
check_refused 400 "$base/api/length?minutes=abc&token=$token"
check_refused 400 "$base/api/length?minutes=-5&token=$token"
check_refused 400 "$base/api/start?at=2031-02-30T20:00:00&token=$token"
check_refused 400 "$base/api/start?at=tomorrow&token=$token"
check_refused 400 "$base/api/start?token=$token"
check_refused 400 "$base/api/autoreset?on=maybe&token=$token"
check_refused 400 "$base/api/autoreset?on=1&wait=1.5&token=$token"
field "j['error']" | grep -q wait || fail "the refusal does not say what: $(cat "$reply")"
check_refused 404 "$base/api/nothing"
check_refused 405 -X DELETE "$base/api/clock/show?token=$token"
check_refused 403 -H "Host: evil.example:$port" "$base/api/state"
check_refused 403 -H "Host: evil.example" "$base/api/clock/hide?token=$token"
check_refused 431 -H "X-Filler: $(head -c 9000 /dev/zero | tr '\0' a)" "$base/api/state"
check_refused 413 --data-binary "@-" "$base/api/clock/hide?token=$token" < <(head -c 9000 /dev/zero | tr '\0' a)
# Malformed HTTP gets 400.
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'THIS IS NOT HTTP\r\n\r\n' >&3
IFS= read -r -t 10 line <&3 || true
exec 3<&-
[[ "$line" == "HTTP/1.1 400"* ]] || fail "malformed request answered '$line'"
[ "$(config_bytes)" = "$before" ] || fail "a refused change wrote config.ini"
[ "$(window_visible Vantrel)" = 1 ] || fail "a refused change hid the clock"
[ "$(control_text 参数设置 ProgrammeMinutes)" = 60 ] || fail "a refused change reached the settings window"
pass "without the token (401), with a wrong one (403), bad values (400), foreign Host, 431, 413, 400: nothing changed"

# --- Every place held by requests that never finish: a newcomer from
# loopback takes the place of the one waiting longest, and a request that
# does not arrive within 10 s is closed.
/usr/bin/python3 - "$port" <<'PY' || fail "connection bounds"
import socket, sys, time
port = int(sys.argv[1])
places = 96 + 32  # for anyone, and kept back for loopback and the token
def connect():
    s = socket.create_connection(("127.0.0.1", port), timeout=15)
    return s
def closed(s):
    try:
        return s.recv(100) == b""
    except ConnectionResetError:
        return True
held = [connect() for _ in range(places)]
time.sleep(0.5)
extra = connect()
extra.sendall(b"GET /api/state HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n")
answer = b""
while True:
    chunk = extra.recv(65536)
    if not chunk:
        break
    answer += chunk
assert answer.startswith(b"HTTP/1.1 200"), f"the newcomer got {answer[:40]!r}"
extra.close()
assert closed(held[0]), "the request waiting longest kept its place"
# The others are slow requests: each is closed about 10 s after it opened.
start = time.monotonic()
held[1].sendall(b"GET /api/sta")
for s in held[1:]:
    assert closed(s), "a slow request got an answer"
waited = time.monotonic() - start
assert 8 <= waited + 0.5 <= 13, f"slow requests closed after {waited:.1f} s"
for s in held:
    s.close()
print(f"the newcomer answered in the place of the oldest; slow requests closed after {waited + 0.5:.1f} s")
PY
wait_for '[ "$(status_of "$base/api/state")" = 200 ]' || fail "no answer after the connections closed"
pass "all places held: a newcomer from loopback answered; slow requests closed after 10 s"

# --- Start and length through the port.
[ "$(status_of "$base/api/start?at=2030-05-01T20:15:00&token=$token")" = 200 ] || fail "start: $(cat "$reply")"
[ "$(field "j['start']")" = "2030-05-01T20:15:00" ] || fail "the reply has the old start"
# config.ini is written on the writer thread, after the reply.
wait_for '[ "$(config_value 开播时间)" = 2030/5/1/20/15/0 ]' || fail "saved start $(config_value 开播时间)"
[ "$(control_text 参数设置 StartHour)" = 20 ] || fail "the settings window hour: $(control_text 参数设置 StartHour)"
[ "$(control_text 参数设置 ComposedStart)" = 2030/5/1/20/15/0 ] || fail "composed $(control_text 参数设置 ComposedStart)"
[ "$(status_of -H "Authorization: Bearer $token" "$base/api/length?minutes=90")" = 200 ] || fail "length"
[ "$(field "j['programme_minutes']")" = 90 ] || fail "the reply has the old length"
[ "$(control_text 参数设置 ProgrammeMinutes)" = 90 ] || fail "the settings window length"
wait_for '[ "$(config_value 节目时长)" = 90 ]' || fail "saved length $(config_value 节目时长)"
cp "$work/config.ini" "$build/e2e/control_port_start_length.ini"
pass "start and length: saved, the settings window follows"
# The slash form too.
[ "$(status_of "$base/api/start?at=2030/05/01/20/15/00&token=$token")" = 200 ] || fail "slash form"
cmp -s "$work/config.ini" "$build/e2e/control_port_start_length.ini" || fail "the slash form saved otherwise"

# --- The clock window.
[ "$(status_of -X POST "$base/api/clock/hide?token=$token")" = 200 ] || fail "hide"
[ "$(field "j['clock_shown']")" = False ] || fail "hide: reply"
[ "$(window_visible Vantrel)" = 0 ] || fail "hide: the clock is shown"
[ "$(status_of "$base/api/clock/toggle?token=$token")" = 200 ] || fail "toggle"
[ "$(window_visible Vantrel)" = 1 ] || fail "toggle: the clock is hidden"
[ "$(status_of "$base/api/clock/toggle?token=$token")" = 200 ] || fail "toggle"
[ "$(window_visible Vantrel)" = 0 ] || fail "toggle again: the clock is shown"
[ "$(status_of "$base/api/clock/show?token=$token")" = 200 ] || fail "show"
[ "$(field "j['clock_shown']")" = True ] || fail "show: reply"
[ "$(window_visible Vantrel)" = 1 ] || fail "show: the clock is hidden"
cmp -s "$work/config.ini" "$build/e2e/control_port_start_length.ini" || fail "showing the clock wrote config.ini"
pass "clock hide, toggle, show"

# --- Next day, as Alt+R.
[ "$(status_of "$base/api/start/next-day?token=$token")" = 200 ] || fail "next day"
[ "$(field "j['start']")" = "2030-05-02T20:15:00" ] || fail "next day: reply $(field "j['start']")"
wait_for '[ "$(config_value 开播时间)" = 2030/5/2/20/15/0 ]' || fail "next day saved: $(config_value 开播时间)"
cp "$work/config.ini" "$build/e2e/control_port_next_day.ini"
pass "next day: $(config_value 开播时间)"

# --- The automatic move.
[ "$(status_of "$base/api/autoreset?on=1&wait=30&token=$token")" = 200 ] || fail "autoreset"
[ "$(field "j['auto_reset']['on']")" = True ] && [ "$(field "j['auto_reset']['wait']")" = 30 ] || fail "autoreset reply"
wait_for '[ "$(config_value 自动重置)" = 真 ] && [ "$(config_value 等待时间)" = 30 ]' || fail "autoreset saved: $(config_text)"
[ "$(control_extra 参数设置 AutoReset checked)" = 1 ] || fail "the check box"
[ "$(control_text 参数设置 ResetWait)" = 30 ] || fail "the wait box"
[ "$(status_of "$base/api/autoreset?on=off&token=$token")" = 200 ] || fail "autoreset off"
wait_for '[ "$(config_value 自动重置)" = 假 ] && [ "$(config_value 等待时间)" = 30 ]' || fail "autoreset off saved: $(config_text)"
pass "automatic move on and off, with the wait"

# --- The WebSocket feed: a state at each second and at a change, the time probe, the size limit.
/usr/bin/python3 - "$port" "$token" <<'PY' || fail "the feed"
import asyncio, json, sys, time, urllib.request
import websockets

port, token = sys.argv[1], sys.argv[2]

async def next_of(ws, kind):
    while True:
        message = json.loads(await asyncio.wait_for(ws.recv(), 5))
        if message.get("type") == kind:
            return message

async def main():
    async with websockets.connect(f"ws://127.0.0.1:{port}/ws") as ws:
        first = await next_of(ws, "state")
        assert first["programme_minutes"] == 90, first
        # Each second turns a new state out, with the read-out of that second.
        a = await next_of(ws, "state")
        b = await next_of(ws, "state")
        assert a["readouts"]["beijing"] != b["readouts"]["beijing"], (a, b)
        # A change is pushed at once, not with the next second.
        await asyncio.get_running_loop().run_in_executor(None, lambda: urllib.request.urlopen(
            f"http://127.0.0.1:{port}/api/length?minutes=75&token={token}", timeout=5).read())
        changed_at = time.monotonic()
        while True:
            state = await next_of(ws, "state")
            if state["programme_minutes"] == 75:
                break
        delay = time.monotonic() - changed_at
        assert delay < 0.5, f"the change came {delay:.3f} s after the reply"
        # The time probe: the client's time back, the server's receive and send times.
        sent = time.time() * 1000
        await ws.send(json.dumps({"type": "probe", "client_send": sent}))
        probe = await next_of(ws, "probe")
        back = time.time() * 1000
        assert probe["client_send"] == sent, probe
        assert sent - 50 <= probe["server_receive"] <= probe["server_send"] <= back + 50, (sent, probe, back)
        await ws.send("not json")
        assert "JSON" in (await next_of(ws, "error"))["error"]
        # A message over 4 KiB ends the connection.
        await ws.send("x" * 5000)
        try:
            while True:
                await asyncio.wait_for(ws.recv(), 5)
        except websockets.ConnectionClosed as closed:
            assert closed.code == 1009, closed.code
    print(f"feed ok: change pushed in {delay * 1000:.0f} ms, probe round trip {back - sent:.1f} ms")

asyncio.run(main())
PY
pass "feed: a state each second and at a change, the time probe, over 4 KiB closes"
kill -0 "$app_pid" || fail "the program ended"

probe close Vantrel
probe answer 退出程序 ok || fail "no exit confirmation"
wait_app
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
! curl -s --max-time 2 "$base/api/state" >/dev/null || fail "the port is open after the exit"
pass "the port closes with the program"

# --- The same changes through the settings window and Alt+R write the same bytes.
make_app_dir "$initial_config"
start_app
wait_shown 参数设置 || fail "no settings window"
probe settext 参数设置 StartHour 20
probe settext 参数设置 StartMinute 15
probe settext 参数设置 StartSecond 0
probe settext 参数设置 ProgrammeMinutes 90
probe click 参数设置 SaveButton
wait_for '[ "$(config_value 节目时长)" = 90 ]' || fail "the window's save"
cmp "$work/config.ini" "$build/e2e/control_port_start_length.ini" ||
  fail "the settings window wrote: $(config_text)"
pass "start and length: config.ini as the settings window writes it"
IFS=, read -r cx cy cw ch <<<"$(window_rect Vantrel)"
click_at $((cx + cw / 2)) $((cy + ch / 2))
xdotool key alt+r
wait_for '[ "$(config_value 开播时间)" = 2030/5/2/20/15/0 ]' || fail "Alt+R: $(config_value 开播时间)"
cmp "$work/config.ini" "$build/e2e/control_port_next_day.ini" || fail "Alt+R wrote: $(config_text)"
pass "next day: config.ini as Alt+R writes it"

# --- A port that cannot be opened: the clock runs on.
probe close Vantrel
probe answer 退出程序 ok || fail "no exit confirmation"
wait_app
# (SO_REUSEADDR: the connections of the runs above may linger in TIME_WAIT; on
# Linux it still lets no second listener bind the port.)
/usr/bin/python3 -c "import socket,time; s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); s.bind(('127.0.0.1', $port)); s.listen(); time.sleep(60)" &
holder=$!
trap 'kill $holder 2>/dev/null || true; stop_app' EXIT
wait_for "ss -ltn | grep -q ':$port '" || fail "the port was not taken"
make_app_dir "$initial_config"
start_app
wait_shown 参数设置 || fail "no settings window with the port taken"
shown=$(control_text Vantrel BeijingReadout)
wait_text_changes Vantrel BeijingReadout "$shown" || fail "the clock stopped"
kill "$holder" 2>/dev/null || true
pass "a port already taken: the clock runs on"

# --- On without a token: the state answers, every change is refused.
probe close Vantrel
probe answer 退出程序 ok || fail "no exit confirmation"
wait_app
wait_for "! ss -ltn | grep -q ':$port '" || fail "the port stayed taken"
token=""
make_app_dir "$(studio_config 2030/5/1/8/30/0 60 假 0)
$(remote_section)"
before=$(config_bytes)
start_app
wait_shown 参数设置 || fail "no settings window"
wait_for '[ "$(status_of "$base/api/state")" = 200 ]' || fail "no state without a token"
check_refused 403 "$base/api/clock/hide?token="
check_refused 403 -H "Authorization: Bearer anything" "$base/api/clock/hide"
check_refused 403 "$base/api/length?minutes=5&token=anything"
[ "$(window_visible Vantrel)" = 1 ] || fail "hidden without a token"
[ "$(config_bytes)" = "$before" ] || fail "config.ini changed without a token"
pass "no token set: the state answers, changes are refused"
