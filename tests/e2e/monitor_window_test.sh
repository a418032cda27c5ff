#!/usr/bin/env bash
# "自动计算" opens the arrangement window over the settings window; a placement
# fills the offset fields from the monitors' sizes, a placement whose list has
# no choice says so and changes nothing, and a save stores the offsets.
. "$(dirname "$0")/lib.sh"

make_app_dir "$(studio_config 2030/5/1/8/30/0 60 假 5)"
start_app
wait_shown 参数设置 || fail "no settings window"
select_page 1
probe click 参数设置 ArrangeButton
wait_shown 自动计算 || fail "the arrangement window did not open"
probe dump 自动计算 >"$work/dump.txt"
[ "$(grep -c '|ComboBox|' "$work/dump.txt")" = 7 ] || fail "seven monitor lists expected"
grep -q 'control|PrimaryList|ComboBox|显示器1-1920\*1080|.*|selected=0|items=1' "$work/dump.txt" \
  || fail "primary list: $(grep PrimaryList "$work/dump.txt")"
[ "$(grep -c '|checked=1|' "$work/dump.txt")" = 0 ] || fail "a placement is selected at open"
[ "$(probe dump 参数设置 | head -1 | sed 's/.*enabled=//')" = 0 ] || fail "the settings window takes input: $(probe dump 参数设置 | head -1)"
pass "arrangement window: seven lists, primary chosen, no placement"

screenshot "$work/shot.png"

# A placement below the primary with no monitor chosen below.
probe click 自动计算 BelowLeft
probe answer 错误 ok || fail "no message for the missing choice"
[ "$(control_text 参数设置 OffsetLeft)" = 0 ] && [ "$(control_text 参数设置 OffsetTop)" = 0 ] \
  || fail "offsets changed without a choice"
pass "missing choice: message, offsets unchanged"

# Choose monitor 1 for the right, second block with the keyboard, then place it.
click_control 自动计算 RightSecondList
xdotool key Down Return
wait_for '[ "$(control_extra 自动计算 RightSecondList selected)" = 0 ]' || fail "no monitor chosen: $(control_line 自动计算 RightSecondList)"
probe click 自动计算 RightSecondTop
wait_for '[ "$(control_text 参数设置 OffsetLeft)" = 1920 ]' || true
[ "$(control_text 参数设置 OffsetLeft)" = 1920 ] || fail "left $(control_text 参数设置 OffsetLeft)"
[ "$(control_text 参数设置 OffsetTop)" = 0 ] || fail "top $(control_text 参数设置 OffsetTop)"
pass "right of the primary: 1920, 0"

# Above, right edges level: 0 and minus the height.
click_control 自动计算 AboveList
xdotool key Down Return
wait_for '[ "$(control_extra 自动计算 AboveList selected)" = 0 ]' || fail "no monitor chosen above"
probe click 自动计算 AboveRight
wait_for '[ "$(control_text 参数设置 OffsetTop)" = -1080 ]' || true
[ "$(control_text 参数设置 OffsetLeft)" = 0 ] && [ "$(control_text 参数设置 OffsetTop)" = -1080 ] \
  || fail "above: $(control_text 参数设置 OffsetLeft), $(control_text 参数设置 OffsetTop)"
pass "above the primary: 0, -1080"

probe close 自动计算
wait_for '! probe wait 自动计算 0' || fail "the arrangement window stayed"
wait_for '[ "$(probe dump 参数设置 | head -1 | sed "s/.*enabled=//")" = 1 ]' || true
[ "$(probe dump 参数设置 | head -1 | sed 's/.*enabled=//')" = 1 ] || fail "settings window still disabled"
probe click 参数设置 SaveButton
wait_for '[ "$(config_value 顶边)" = -1080 ]' || true
[ "$(config_value 左边)" = 0 ] && [ "$(config_value 顶边)" = -1080 ] \
  || fail "saved offsets $(config_value 左边), $(config_value 顶边): $(config_text | tr "\n" " ") $(control_text 参数设置 OffsetTop) $(probe dump 参数设置 | head -1)"
[ "$(window_rect Vantrel)" = "0,-1080,1920,1080" ] || fail "clock at $(window_rect Vantrel)"
pass "saved offsets 0, -1080; the clock moved"
