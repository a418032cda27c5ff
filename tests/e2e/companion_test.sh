#!/usr/bin/env bash
# The Companion module (companion/) against the program: its connection gets
# the clock's variables every second, its "next day" action leaves config.ini
# exactly as Alt+R does, and a wrong token shows as a connection failure.
. "$(dirname "$0")/lib.sh"

port=$(free_port) || fail "no free port"
token=c0mpanion
config="$(studio_config 2030/5/1/8/30/0 60 假 0)
[远程控制]
启用=真
端口=$port
口令=$token"
drive() { node "$(dirname "$0")/companion_drive.js" "$@"; }
port_answers() { [ "$(curl -s -o /dev/null -w '%{http_code}' --max-time 5 "http://127.0.0.1:$port/api/state")" = 200 ]; }

# What Alt+R makes of the file.
make_app_dir "$config"
original=$(md5sum <"$work/config.ini")
start_app
wait_shown 参数设置 || fail "no settings window"
xdotool mousemove 1900 1060
xdotool key alt+r
wait_for '[ "$(md5sum <"$work/config.ini")" != "$original" ]' || fail "Alt+R did not change config.ini"
cp "$work/config.ini" "$build/e2e/companion_alt_r.ini"
stop_app

# The same through the module.
make_app_dir "$config"
start_app
wait_shown 参数设置 || fail "no settings window"
wait_for port_answers || fail "the port does not answer"
drive run "$port" "$token" || fail "the module's run"
wait_for 'cmp -s "$work/config.ini" "$build/e2e/companion_alt_r.ini"' ||
  fail "after the module's next day config.ini differs from Alt+R's: $(diff <(iconv -f GBK -t UTF-8 "$work/config.ini") <(iconv -f GBK -t UTF-8 "$build/e2e/companion_alt_r.ini"))"
pass "variables every second; the module's next day leaves config.ini byte-equal to Alt+R"

drive wrong "$port" wrong-token || fail "a wrong token did not show as a connection failure"
pass "a wrong token shows as a connection failure"
