#!/usr/bin/env bash
# Vantrel.exe starts on the desktop with its black clock window, shows the
# captions in green and red and ends with exit code 0 when the window closes.
. "$(dirname "$0")/lib.sh"

make_app_dir "[显示区域]
显示器=1
文字边距微调=10
数字边距微调=30
字体大小=300"
start_app
wait_shown Vantrel || fail "the clock window is not shown"

probe dump Vantrel >"$work/dump.txt"
head -1 "$work/dump.txt" | grep -q '^window|Vantrel|VantrelForm|' || fail "no top-level window titled Vantrel"
style=$(head -1 "$work/dump.txt" | sed 's/.*|style=\([0-9a-f]*\).*/\1/')
(( (0x$style & 0x00C00000) == 0 )) || fail "the clock window has a caption (style $style)"
(( (0x$style & 0x80000000) != 0 )) || fail "the clock window is not a popup (style $style)"
pass "borderless window titled Vantrel"

for expected in "BeijingCaption|VantrelLabel|北京时间：" "StartCaption|VantrelLabel|开播正计：" "EndCaption|VantrelLabel|结束倒计：" \
                "BeijingReadout|VantrelLabel|" "StartReadout|VantrelLabel|" "EndReadout|VantrelLabel|"; do
  grep -qF "control|$expected" "$work/dump.txt" || fail "label $expected missing: $(cat "$work/dump.txt")"
done
pass "six labels"

rect=$(window_rect Vantrel)
IFS=, read -r wx wy ww wh <<<"$rect"
# The screen as soon as the window shows its text.
shoot() {
  screenshot "$work/shot.png"
  black=$(count_colour "$work/shot.png" "${ww}x${wh}+${wx}+${wy}" "0,0,0")
  green=$(count_colour "$work/shot.png" "${ww}x${wh}+${wx}+${wy}" "0,255,0")
  red=$(count_colour "$work/shot.png" "${ww}x${wh}+${wx}+${wy}" "255,0,0")
  (( green > 200 && red > 100 ))
}
wait_for shoot || true
total=$((ww * wh))
echo "window $rect: black $black, green $green, red $red of $total pixels"
(( total > 0 )) || fail "the window has no area"
(( black * 10 > total * 7 )) || fail "the window is not mostly black"
(( green > 200 )) || fail "no green text"
(( red > 100 )) || fail "no red text"
pass "black window with green and red text"

# A close request asks first; Cancel keeps the clock, OK ends the program.
probe close Vantrel
probe answer 退出程序 cancel || fail "no exit confirmation"
wait_for '! probe wait 退出程序 0' || fail "the confirmation stayed"
running_at=$(control_text Vantrel BeijingReadout)
wait_text_changes Vantrel BeijingReadout "$running_at" || fail "the clock stopped on Cancel"
kill -0 "$app_pid" || fail "the program ended on Cancel"
probe close Vantrel
probe answer 退出程序 ok || fail "no exit confirmation"
wait_app
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
pass "exit code 0"
