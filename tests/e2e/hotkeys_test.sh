#!/usr/bin/env bash
# The global hotkeys registered at start-up reach their actions: Alt+C hides
# the clock window and shows it again, with its timers running all along.
. "$(dirname "$0")/lib.sh"

make_app_dir "$(studio_config 2030/5/1/8/30/0 60 假 0)"
start_app
wait_shown 参数设置 || fail "no settings window"

seconds_of() { IFS=: read -r h m s <<<"$1"; echo $((10#$h * 3600 + 10#$m * 60 + 10#$s)); }
# The clock read-out within two seconds of the PC clock.
expect_current_time() {
  local shown now diff
  shown=$(control_text Vantrel BeijingReadout)
  now=$(date +%T)
  [[ "$shown" =~ ^[0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] || fail "$1: clock shows '$shown'"
  diff=$(( ($(seconds_of "$now") - $(seconds_of "$shown") + 86400) % 86400 ))
  (( diff <= 2 )) || fail "$1: clock shows $shown at $now"
}

[ "$(window_visible Vantrel)" = 1 ] || fail "the clock window is not shown at start"
expect_current_time "at start"

focus_clock
xdotool key alt+c
wait_for '[ "$(window_visible Vantrel)" = 0 ]' || fail "Alt+C did not hide the clock window"
kill -0 "$app_pid" || fail "the program ended"
[ "$(window_visible 参数设置)" = 1 ] || fail "Alt+C hid the settings window too"
pass "Alt+C hides the clock window"

# Hidden, the read-out still follows the clock.
hidden_at=$(control_text Vantrel BeijingReadout)
wait_text_changes Vantrel BeijingReadout "$hidden_at" || fail "the clock stopped while hidden"
expect_current_time "while hidden"

activate_window 参数设置
xdotool key alt+c
wait_for '[ "$(window_visible Vantrel)" = 1 ]' || fail "Alt+C did not show the clock window again"
expect_current_time "shown again"
pass "Alt+C again shows the clock window with the current time"

probe close Vantrel
probe answer 退出程序 ok || fail "no exit confirmation"
wait_app
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
pass "exit code 0"
