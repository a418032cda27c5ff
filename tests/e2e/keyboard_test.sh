#!/usr/bin/env bash
# The settings window's keyboard works as a dialog's: Tab and Shift+Tab move
# through the controls of the page shown, and Enter on the focused button
# presses it.
. "$(dirname "$0")/lib.sh"

make_app_dir "$(studio_config 2030/5/1/8/30/0 60 假 5)"
start_app
wait_shown 参数设置 || fail "no settings window"
focus() { probe focus 参数设置; }

click_control 参数设置 StartHour
wait_for '[ "$(focus)" = StartHour ]' || fail "a click did not focus the hour field: $(focus)"

# Forward through the page's fields; the spinners and the hidden start box
# are no tab stops.
for next in StartMinute StartSecond ProgrammeMinutes ResetWait AutoReset; do
  xdotool key Tab
  wait_for "[ \"\$(focus)\" = $next ]" || fail "Tab went to '$(focus)' instead of $next"
done
xdotool key shift+Tab
wait_for '[ "$(focus)" = ResetWait ]' || fail "Shift+Tab went to '$(focus)' instead of ResetWait"
pass "Tab and Shift+Tab move through the schedule page"

# Typed into the focused field, then on to the save button and Enter.
xdotool key End BackSpace BackSpace BackSpace
xdotool type --delay 30 9
wait_for '[ "$(control_text 参数设置 ResetWait)" = 9 ]' || fail "typing went elsewhere"
for _ in $(seq 10); do
  [ "$(focus)" = SaveButton ] && break
  xdotool key Tab
  sleep 0.1
done
[ "$(focus)" = SaveButton ] || fail "Tab never reached the save button: $(focus)"
xdotool key Return
wait_for '[ "$(config_value 等待时间)" = 9 ]' || fail "Enter on the save button did not save: $(config_value 等待时间)"
wait_for '[ "$(window_visible 参数设置)" = 0 ]' || fail "the settings window stayed"
pass "Enter on the focused save button saves and hides the window"
