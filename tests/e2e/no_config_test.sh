#!/usr/bin/env bash
# Without config.ini the program starts, lays the clock out with zero size
# (no monitor chosen) and keeps running without writing anything.
. "$(dirname "$0")/lib.sh"

make_app_dir ""
start_app
wait_shown 参数设置 || fail "no settings window"
kill -0 "$app_pid" || fail "the program ended"
[ "$(window_rect Vantrel)" = "0,0,0,0" ] || fail "window at $(window_rect Vantrel)"
for name in BeijingCaption StartCaption EndCaption BeijingReadout StartReadout EndReadout; do
  [ "$(control_rect Vantrel "$name")" = "0,0,0,0" ] || fail "$name at $(control_rect Vantrel "$name")"
done
pass "zero-size layout"
[ ! -e "$work/config.ini" ] || fail "config.ini was written"
pass "nothing written"
