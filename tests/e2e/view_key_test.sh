#!/usr/bin/env bash
# The view key [远程控制] 查看口令: with it set, the view's pages, the feed,
# the state, the rundown and the displays are refused without it (401) or
# with a wrong one (403), and served with it or with the token; the view's
# script, style and face stay open; a change still needs the token, never the
# key. The Companion module, which has the token, keeps working. A new key
# saved on the page 远程控制 takes over while the port stays open (a feed
# connection lives on through it), the listed addresses carry it, and an
# empty one opens reading again.
. "$(dirname "$0")/lib.sh"
feed_pid=""
clean_up() {
  stop_app
  if [ -n "$feed_pid" ]; then kill "$feed_pid" 2>/dev/null || true; fi
}
trap clean_up EXIT

port=$(free_port) || fail "no free port"
token=t0ken-for-changes
key=k3y-to-read
make_app_dir "$(studio_config 2030/5/1/8/30/0 60 假 0)
[远程控制]
启用=真
端口=$port
口令=$token
查看口令=$key"
url=http://127.0.0.1:$port
status() { curl -s -o /dev/null -w '%{http_code}' --max-time 10 "$@"; }
# The status of the feed's WebSocket handshake at $1 (further curl options after it).
feed_status() {
  local target=$1
  shift
  curl -s -o /dev/null -w '%{http_code}' --max-time 2 --http1.1 -H 'Connection: Upgrade' \
    -H 'Upgrade: websocket' -H 'Sec-WebSocket-Version: 13' \
    -H 'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==' "$@" "$url$target" || true
}
expect() {
  local got
  got=$(status "${@:2}")
  [ "$got" = "$1" ] || fail "${*:2}: $got, not $1"
}

start_app
wait_shown 参数设置 || fail "no settings window"
wait_for "[ \"\$(status '$url/api/state?key=$key')\" = 200 ]" || fail "the port does not answer with the key"

for path in / /clock /displays /api/state /api/rundown /api/displays; do
  expect 401 "$url$path"
  expect 403 "$url$path?key=wrong"
  expect 403 "$url$path?token=$key"
  expect 200 "$url$path?key=$key"
  expect 200 "$url$path?token=$token"
  expect 200 -H "Authorization: Bearer $token" "$url$path"
done
for path in /view.js /view.css /face.ttf /displays.js /displays.css; do expect 200 "$url$path"; done
pass "pages, state, rundown and displays: 401 without the key, 403 with a wrong one, 200 with the key or the token; scripts, styles and the face open"

[ "$(feed_status /ws)" = 401 ] || fail "the feed without the key: $(feed_status /ws)"
[ "$(feed_status "/ws?key=wrong")" = 403 ] || fail "the feed with a wrong key: $(feed_status "/ws?key=wrong")"
[ "$(feed_status "/ws?key=$key")" = 101 ] || fail "the feed with the key: $(feed_status "/ws?key=$key")"
[ "$(feed_status /ws -H "Authorization: Bearer $token")" = 101 ] || fail "the feed with the token refused"
pass "the feed: 401 without the key, 403 with a wrong one, opened with the key or the token"

expect 401 -X POST "$url/api/clock/hide?key=$key"
expect 403 -X POST "$url/api/clock/hide?key=$key&token=$key"
[ "$(window_visible Vantrel)" = 1 ] || fail "the key hid the clock"
expect 200 -X POST "$url/api/clock/hide?token=$token"
wait_for '[ "$(window_visible Vantrel)" = 0 ]' || fail "the change with the token did not hide the clock"
expect 200 -X POST -H "Authorization: Bearer $token" "$url/api/clock/show"
pass "a change needs the token: the key alone is 401, the key as the token 403"

node "$source/tests/e2e/companion_drive.js" run "$port" "$token" || fail "the Companion module with the view key set"
pass "the Companion module works with the token while a view key is set"

# A feed connection that stays open through the change of key.
curl -s -N --http1.1 --max-time 120 -H 'Connection: Upgrade' -H 'Upgrade: websocket' \
  -H 'Sec-WebSocket-Version: 13' -H 'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==' \
  -o "$work/feed.out" "$url/ws?key=$key" &
feed_pid=$!
wait_for '[ -s "$work/feed.out" ]' || fail "no feed before the change"

focus_clock
xdotool key alt+s
wait_shown 参数设置 || fail "Alt+S did not show the settings window"
select_page 4
newkey=an0ther-key
probe settext 参数设置 ViewKeyEdit "$newkey"
wait_for "control_text 参数设置 RemoteAddressText | grep -qF '$url/?key=$newkey'" ||
  fail "the addresses do not carry the new key: $(control_text 参数设置 RemoteAddressText)"
probe click 参数设置 SaveButton
wait_for '[ "$(config_value 查看口令)" = "$newkey" ]' || fail "查看口令 saved as '$(config_value 查看口令)'"
wait_for "[ \"\$(status '$url/api/state?key=$newkey')\" = 200 ]" || fail "the new key is not taken"
expect 403 "$url/api/state?key=$key"
expect 401 "$url/"
size=$(stat -c %s "$work/feed.out")
wait_for "[ \$(stat -c %s '$work/feed.out') -gt $size ]" || fail "the feed stopped at the change of key"
kill -0 "$feed_pid" 2>/dev/null || fail "the feed connection closed at the change of key"
pass "a new key saved on the page takes over while the port stays open; the addresses carry it"

focus_clock
xdotool key alt+s
wait_shown 参数设置 || fail "Alt+S did not show the settings window"
select_page 4
probe settext 参数设置 ViewKeyEdit ""
probe click 参数设置 SaveButton
wait_for "config_text | grep -qx '查看口令='" || fail "查看口令 not emptied: $(config_text)"
wait_for "[ \"\$(status '$url/api/state')\" = 200 ]" || fail "reading is not open again"
expect 200 "$url/"
[ "$(feed_status /ws)" = 101 ] || fail "the feed without a key: $(feed_status /ws)"
control_text 参数设置 RemoteAddressText | grep -qF '?key=' && fail "the addresses still carry a key"
pass "an empty key opens reading again"
kill "$feed_pid" 2>/dev/null || true
wait "$feed_pid" 2>/dev/null || true
feed_pid=""
