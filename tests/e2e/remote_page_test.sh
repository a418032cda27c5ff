#!/usr/bin/env bash
# The "远程控制" page: the control port turned on, moved, given a new token and
# turned off from the settings window, each at "保存" and without a restart; a
# port another program holds is said plainly on the page while the clock runs
# on; a port out of range is refused like any other unusable value; a save
# with the page untouched adds no section; the view opens in the browser.
. "$(dirname "$0")/lib.sh"

first=$(free_port) || fail "no free port"
second=$(free_port "$first") || fail "no free port"
held=$(free_port "$first" "$second") || fail "no free port"

reply=$build/e2e/remote_page_reply.json
# The HTTP status of a request ("000" when nothing listens); the body goes to $reply.
status_of() { curl -s -o "$reply" -w '%{http_code}' --max-time 10 "$@" || true; }
field() { /usr/bin/python3 -c "import json,sys; j=json.load(open(sys.argv[1])); print($1)" "$reply"; }
answers() { [ "$(status_of "http://127.0.0.1:$1/api/state")" = 200 ]; }
closed() { [ "$(status_of "http://127.0.0.1:$1/api/state")" = 000 ]; }
status_line() { control_text 参数设置 RemoteStatusText; }

# The browser Wine opens web addresses with: a script that notes the address.
browser_log=$work.browser.log
browser=$work.browser.sh
rm -f "$browser_log"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$browser_log" >"$browser"
chmod +x "$browser"
restore_browser() {
  wine reg delete 'HKCU\Software\Wine\WineBrowser' /v Browsers /f >/dev/null 2>&1 || true
}
held_pid=""
finish() {
  [ -n "$held_pid" ] && kill "$held_pid" 2>/dev/null
  restore_browser
  stop_app
}
trap finish EXIT

make_app_dir "$(studio_config 2030/5/1/8/30/0 60 假 0)"
start_app
wait_shown 参数设置 || fail "no settings window"
select_page 4
[ "$(cut -d'|' -f6 <<<"$(control_line 参数设置 RemoteEnabledCheck)")" = 1 ] || fail "no 远程控制 page at the fifth tab"
[ "$(cut -d'|' -f6 <<<"$(control_line 参数设置 FontSize)")" = 0 ] || fail "the 远程控制 page shows the font page's sliders"
[ "$(control_extra 参数设置 RemoteEnabledCheck checked)" = 0 ] || fail "the port is on without the section"
[ "$(control_text 参数设置 RemotePortEdit)" = 8750 ] || fail "port $(control_text 参数设置 RemotePortEdit), not the default"
[ "$(control_text 参数设置 RemoteAddressText)" = "http://127.0.0.1:8750/" ] ||
  fail "address $(control_text 参数设置 RemoteAddressText)"
[ "$(status_line)" = "远程控制未开启。" ] || fail "status: $(status_line)"
select_page 5
[ "$(cut -d'|' -f6 <<<"$(control_line 参数设置 WarningSeconds)")" = 1 ] || fail "提醒 is not the sixth tab"
pass "the fifth page shows the port off at 8750, 提醒 follows it"

# Untouched: no section.
save_settings
config_text | grep -q '远程控制' && fail "an untouched page wrote: $(config_text)"
pass "a save with the page untouched writes no 远程控制 section"

# Ticked without a token: the page warns that every change would be refused.
show_settings
probe click 参数设置 RemoteEnabledCheck
[[ "$(status_line)" == *"口令为空：经端口的所有修改都会被拒绝"* ]] || fail "no warning of the empty token: $(status_line)"

# New tokens: 32 hex digits, new at each press.
probe click 参数设置 NewTokenButton
one=$(control_text 参数设置 RemoteTokenEdit)
probe click 参数设置 NewTokenButton
two=$(control_text 参数设置 RemoteTokenEdit)
[[ "$one" =~ ^[0-9a-f]{32}$ && "$two" =~ ^[0-9a-f]{32}$ ]] || fail "tokens '$one', '$two'"
[ "$one" != "$two" ] || fail "the same token twice: $one"
[[ "$(status_line)" == *口令为空* ]] && fail "the warning stays with a token: $(status_line)"
pass "new tokens: $one, then $two"

# On at the first port, with the second token.
probe settext 参数设置 RemotePortEdit "$first"
[ "$(control_text 参数设置 RemoteAddressText)" = "http://127.0.0.1:$first/" ] ||
  fail "the address does not follow the port: $(control_text 参数设置 RemoteAddressText)"
save_settings
wait_for "answers $first" || fail "nothing answers on $first after 保存"
kill -0 "$app_pid" || fail "the program is gone"
wait_for '[ "$(status_line)" = "已开启：http://127.0.0.1:'"$first"'/" ]' || fail "status: $(status_line)"
config_text | grep -q '^\[远程控制\]$' || fail "no section: $(config_text)"
[ "$(config_value 启用)" = 真 ] && [ "$(config_value 端口)" = "$first" ] && [ "$(config_value 口令)" = "$two" ] ||
  fail "saved: $(config_text | sed -n '/远程控制/,$p' | grep -v 口令)"
[ "$(status_of "http://127.0.0.1:$first/api/length?minutes=45&token=$two")" = 200 ] || fail "the token: $(cat "$reply")"
[ "$(field "j['programme_minutes']")" = 45 ] || fail "length not changed"
pass "on at $first after 保存, same process; the token changes the length"

# The page as the operator sees it.
show_settings
select_page 4
page_shown() { [ "$(cut -d'|' -f6 <<<"$(control_line 参数设置 RemoteStatusText)")" = 1 ]; }
wait_for page_shown || fail "the 远程控制 page is not shown"
mkdir -p "$(dirname "$build")/screenshots"
shot=$(dirname "$build")/screenshots/remote_page.png
IFS=, read -r sx sy sw sh <<<"$(window_rect 参数设置)"
screenshot "$work/screen.png"
convert "$work/screen.png" -crop "${sw}x${sh}+${sx}+${sy}" +repage "$shot"
pass "screenshot of the page: $shot"

# A new token: the old one is refused from then on.
probe click 参数设置 NewTokenButton
three=$(control_text 参数设置 RemoteTokenEdit)
[[ "$three" =~ ^[0-9a-f]{32}$ && "$three" != "$two" ]] || fail "third token '$three'"
save_settings
wait_for '[ "$(status_of "http://127.0.0.1:'"$first"'/api/length?minutes=50&token='"$three"'")" = 200 ]' ||
  fail "the new token is refused: $(cat "$reply")"
[ "$(field "j['programme_minutes']")" = 50 ] || fail "length not changed with the new token"
[ "$(status_of "http://127.0.0.1:$first/api/length?minutes=55&token=$two")" = 403 ] || fail "the old token is taken"
[ "$(status_of "http://127.0.0.1:$first/api/state")" = 200 ] && [ "$(field "j['programme_minutes']")" = 50 ] ||
  fail "the old token changed the length"
[ "$(config_value 口令)" = "$three" ] || fail "the new token is not saved"
pass "a new token: taken at once, the old one refused (403)"

# Moved to the second port.
show_settings
probe settext 参数设置 RemotePortEdit "$second"
save_settings
wait_for "answers $second" || fail "nothing answers on $second"
wait_for "closed $first" || fail "$first still answers"
[ "$(config_value 端口)" = "$second" ] || fail "port saved as $(config_value 端口)"
wait_for '[ "$(status_line)" = "已开启：http://127.0.0.1:'"$second"'/" ]' || fail "status: $(status_line)"
pass "moved: $second answers, $first is closed"

# A port another program holds: said plainly, the clock runs on.
/usr/bin/python3 -m http.server --bind 127.0.0.1 "$held" >/dev/null 2>&1 &
held_pid=$!
wait_for "curl -s -o /dev/null --max-time 2 http://127.0.0.1:$held/" || fail "no other program on $held"
show_settings
probe settext 参数设置 RemotePortEdit "$held"
save_settings
wait_for '[ "$(status_line)" = "无法打开端口 '"$held"'：该端口已被其他程序占用。时钟照常运行。" ]' ||
  fail "status: $(status_line)"
wait_for "closed $second" || fail "$second still answers"
beijing=$(control_text Vantrel BeijingReadout)
wait_text_changes Vantrel BeijingReadout "$beijing" || fail "the clock stopped at $beijing"
kill -0 "$app_pid" || fail "the program is gone"
pass "port $held held by another program: '$(status_line)'; the clock ticks on"
kill "$held_pid"; held_pid=""

# A port out of range: refused, nothing written, the window stays.
show_settings
before=$(md5sum <"$work/config.ini")
probe settext 参数设置 RemotePortEdit 70000
probe click 参数设置 SaveButton
wait_for "probe dump 无法保存 2>/dev/null | grep -q '端口“70000”'" ||
  fail "no message naming the port: $(probe dump 无法保存 2>&1)"
probe answer 无法保存 ok || fail "the message could not be answered"
[ "$(md5sum <"$work/config.ini")" = "$before" ] || fail "a refused save wrote config.ini"
[ "$(window_visible 参数设置)" = 1 ] || fail "the settings window hid after a refused save"
pass "port 70000 refused, nothing written"

# Back on the second port, then off.
probe settext 参数设置 RemotePortEdit "$second"
save_settings
wait_for "answers $second" || fail "nothing answers on $second again"
show_settings
probe click 参数设置 RemoteEnabledCheck
save_settings
wait_for "closed $second" || fail "$second still answers after switching off"
[ "$(config_value 启用)" = 假 ] || fail "启用 saved as $(config_value 启用)"
wait_for '[ "$(status_line)" = "远程控制未开启。" ]' || fail "status: $(status_line)"
pass "switched off: $second closed"

# With the local network: this machine's addresses too, and its name last.
show_settings
probe click 参数设置 RemoteLanCheck
wait_for '[[ "$(control_text 参数设置 RemoteAddressText)" == *"\r\n"* ]]' ||
  fail "no addresses for the local network: $(control_text 参数设置 RemoteAddressText)"
mapfile -t lan_addresses < <(control_text 参数设置 RemoteAddressText | sed 's/\\r\\n/\n/g')
[ "${lan_addresses[0]}" = "http://127.0.0.1:$second/" ] || fail "first address ${lan_addresses[0]}"
for address in "${lan_addresses[@]:1}"; do
  [[ "$address" =~ ^http://[^/:]+:$second/$ && "$address" != *127.0.0.1* ]] || fail "address '$address'"
done
[[ "${lan_addresses[-1]}" =~ ^http://[0-9.]+: ]] && fail "no computer name: ${lan_addresses[*]}"
pass "with the local network: ${lan_addresses[*]}"
probe click 参数设置 RemoteLanCheck

# The view in the browser: the first address.
wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$browser" /f >/dev/null ||
  fail "could not set Wine's browser"
show_settings
probe click 参数设置 OpenViewButton
wait_for "[ -s '$browser_log' ]" || fail "no browser was started"
[ "$(cat "$browser_log")" = "http://127.0.0.1:$second/" ] || fail "the browser got $(cat "$browser_log")"
pass "open in browser: $(cat "$browser_log")"

probe close Vantrel
probe answer 退出程序 ok || fail "no exit confirmation"
wait_app
