#!/usr/bin/env bash
# At 150 % display scaling the settings window grows with its text, while the
# clock keeps covering the monitor's physical pixels.
. "$(dirname "$0")/lib.sh"

restore_dpi() {
  wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
  wineserver -k 2>/dev/null || true
}
trap 'stop_app; restore_dpi' EXIT
wineserver -k 2>/dev/null || true
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1 \
  || fail "cannot set the display scaling"
wineserver -k 2>/dev/null || true

make_app_dir "$(studio_config 2030/5/1/8/30/0 60 假 0)"
start_app
wait_shown 参数设置 || fail "no settings window"
[ "$(window_rect 参数设置)" = "75,75,626,381" ] || fail "settings window at $(window_rect 参数设置)"
[ "$(control_rect 参数设置 SaveButton)" = "216,324,192,45" ] || fail "save button at $(control_rect 参数设置 SaveButton)"
pass "settings window scaled to 150 %"
[ "$(window_rect Vantrel)" = "0,0,1920,1080" ] || fail "clock at $(window_rect Vantrel)"
[ "$(control_rect Vantrel BeijingReadout)" = "960,216,960,216" ] || fail "read-out at $(control_rect Vantrel BeijingReadout)"
pass "clock in physical pixels"
