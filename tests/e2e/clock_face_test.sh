#!/usr/bin/env bash
# On a PC where the clock face was never installed, and with no digifaw.ttf beside the program,
# the clock still shows its digits in the seven-segment face it carries: the end row's 00:00:00
# looks the same, pixel for pixel, as on the desktop where the face is installed.
. "$(dirname "$0")/lib.sh"

fonts_key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
installed_face=$WINEPREFIX/drive_c/windows/Fonts/digifaw.ttf
# The face goes back into the desktop's prefix whatever happens here.
restore_face() {
  stop_app
  timeout 10 wineserver -w 2>/dev/null || true
  bash "$source/tests/support/install-font.sh" "$WINEPREFIX" "$build/digifaw.ttf"
}
trap restore_face EXIT

# A start far ahead: the end row shows 00:00:00 and nothing else.
make_app_dir "$(studio_config 2099/1/1/20/0/0 60 假 0)"

# The end row's box, as shown on screen, into $1.
end_row_shot() {
  local rect x y w h
  rect=$(control_rect Vantrel EndReadout)
  IFS=, read -r x y w h <<<"$rect"
  (( w > 0 && h > 0 )) || fail "the end row has no box: $rect"
  screenshot "$work/screen.png"
  convert "$work/screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$1"
}
green_in() { count_colour "$1" "$(identify -format '%wx%h+0+0' "$1")" "0,255,0"; }

run_and_shoot() {
  start_app
  wait_shown Vantrel || fail "the clock window is not shown"
  wait_for "[ \"\$(control_text Vantrel EndReadout)\" = 00:00:00 ]" || fail "no 00:00:00 on the end row"
  # The first frame shows the digits; a moment for the display to take it.
  wait_for "end_row_shot '$1' && (( \$(green_in '$1') > 500 ))" || fail "no green digits on the end row"
  probe close Vantrel
  probe answer 退出程序 ok || fail "no exit confirmation"
  wait_app
  timeout 10 wineserver -w 2>/dev/null || true
}

[ "$(probe face DigifaceWide | tr -d '\r')" = 1 ] || fail "the desktop lacks the installed face"
run_and_shoot "$work/installed.png"
pass "face installed: $(green_in "$work/installed.png") green pixels on the end row"

# The PC as it comes: no file in the Fonts folder, no registry entry.
wine reg delete "$fonts_key" /v "DigifaceWide (TrueType)" /f >/dev/null 2>&1 || true
rm -f "$installed_face"
timeout 10 wineserver -w 2>/dev/null || true
[ "$(probe face DigifaceWide | tr -d '\r')" = 0 ] || fail "the face is still installed"
rm "$work/digifaw.ttf"
run_and_shoot "$work/private.png"
[ "$(probe face DigifaceWide | tr -d '\r')" = 0 ] || fail "the program installed the face for everyone"
differing=$(compare -metric AE -fuzz 10% "$work/installed.png" "$work/private.png" null: 2>&1 || true)
total=$(identify -format '%[fx:w*h]' "$work/private.png")
echo "end row: $differing of $total pixels differ from the installed face's"
(( ${differing%.*} * 200 < total )) || fail "the digits are not in the clock face without installing it ($differing pixels differ)"
pass "face not installed, no face file: the digits are drawn in the seven-segment face (see $work/private.png)"
