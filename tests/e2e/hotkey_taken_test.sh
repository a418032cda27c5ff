#!/usr/bin/env bash
# With Alt+S already held by another program, the clock still starts, and
# Alt+R, Alt+C and Alt+Q still work.
. "$(dirname "$0")/lib.sh"

make_app_dir "$(studio_config 2030/5/1/8/30/0 60 假 0)"
wine "$build/probe.exe" hold s 60 >"$work/hold.txt" 2>&1 &
holder=$!
trap 'kill $holder 2>/dev/null || true; stop_app' EXIT
wait_for 'grep -q held "$work/hold.txt"' || fail "could not take Alt+S"
start_app
wait_shown 参数设置 || fail "no settings window"
pass "started with Alt+S taken"

xdotool key alt+r
wait_for '[ "$(config_value 开播时间)" = 2030/5/2/8/30/0 ]' || fail "Alt+R: $(config_value 开播时间)"
pass "Alt+R works"

click_control 参数设置 StartCaption
xdotool key alt+c
wait_for '[ "$(window_visible Vantrel)" = 0 ]' || fail "Alt+C did not hide the clock"
xdotool key alt+c
wait_for '[ "$(window_visible Vantrel)" = 1 ]' || fail "Alt+C did not show the clock"
pass "Alt+C works"

xdotool key alt+q
probe answer 退出程序 ok || fail "Alt+Q asked nothing"
wait_app
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
pass "Alt+Q works"
