#!/usr/bin/env bash
# The exit question and the save-failure message on a desktop of one monitor:
# with no other monitor to take them they stay where the system puts them:
# whole on the screen and centred on it, whichever window owns them (the
# clock while the settings window is hidden, else the settings window). Their
# move to another monitor is checked by the Windows-side message box test
# with pretended monitors.
. "$(dirname "$0")/lib.sh"

# Checks that the box titled $1 lies centred (within a pixel) on the
# 1920 x 1080 screen.
expect_centred_on_screen() {
  local bx by bw bh
  IFS=, read -r bx by bw bh <<<"$(window_rect "$1")"
  (( bw > 0 && bh > 0 )) || fail "$1 has no size: $bx,$by,$bw,$bh"
  local dx=$(( 2 * bx + bw - 1920 )) dy=$(( 2 * by + bh - 1080 ))
  (( dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2 )) ||
    fail "$1 ($bx,$by,$bw,$bh) is not centred on the screen"
}

make_app_dir "$(studio_config 2030/5/1/8/30/0 60 假 0)"
start_app
wait_shown 参数设置 || fail "no settings window"
[ "$(window_rect Vantrel)" = 0,0,1920,1080 ] || fail "the clock covers $(window_rect Vantrel)"

# --- The settings window hidden: the question is the clock's.
probe close 参数设置
wait_for '[ "$(window_visible 参数设置)" = 0 ]' || fail "the settings window did not hide"
click_at 1900 1060
xdotool key alt+q
probe wait 退出程序 10 || fail "no exit question"
expect_centred_on_screen 退出程序
probe answer 退出程序 cancel || fail "the question could not be answered"
wait_for '! probe wait 退出程序 0' || fail "the question stayed"
kill -0 "$app_pid" || fail "ended on Cancel"
pass "the exit question, settings hidden: centred on the screen"

# --- A save that fails while the settings window is hidden.
wine attrib +r "$(winepath -w "$work/config.ini")" >/dev/null 2>&1 || fail "attrib"
click_at 1900 1060
xdotool key alt+r
probe wait 保存失败 10 || fail "no message about the failed save"
expect_centred_on_screen 保存失败
probe answer 保存失败 ok || fail "the failure message could not be answered"
wait_for '! probe wait 保存失败 0' || fail "the failure message stayed"
pass "the save-failure message: centred on the screen"

# --- The settings window shown: the question is its own.
xdotool key alt+s
wait_for '[ "$(window_visible 参数设置)" = 1 ]' || fail "Alt+S did not show the settings window"
activate_window 参数设置
xdotool key alt+q
probe wait 退出程序 10 || fail "no exit question"
expect_centred_on_screen 退出程序
probe answer 退出程序 ok || fail "the question could not be answered"
wait_app
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
pass "the exit question, settings shown: centred on the screen; OK exits with 0"
