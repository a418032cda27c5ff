#!/usr/bin/env bash
# "保存" refuses a start, programme length, wait or offset the clock could not
# use: a message names the field, nothing is written and the window stays open.
# Full-width digits from a Chinese input method are read as the digits. A file
# that never used the automatic move (no [自动化]) saves with its wait empty
# while the move is off, and keeps every other byte.
. "$(dirname "$0")/lib.sh"

make_app_dir "$(studio_config 2030/5/1/8/30/0 60 假 5)"
start_app
wait_shown 参数设置 || fail "no settings window"
before=$(md5sum <"$work/config.ini")

# field, text, words the message must hold
# (one of each kind; the unit tests hold the whole table)
cases=(
  "StartHour||小时"
  "StartMinute|　|分钟"
  "StartSecond|5x|秒"
  "ProgrammeMinutes|-30|节目时长"
  "ProgrammeMinutes|99999|节目时长"
  "ResetWait|abc|等待时间"
  "OffsetLeft|99999|左边"
)
for case in "${cases[@]}"; do
  IFS='|' read -r field text words <<<"$case"
  original=$(control_text 参数设置 "$field")
  probe settext 参数设置 "$field" "$text"
  probe click 参数设置 SaveButton
  probe wait 无法保存 10 || fail "$field '$text': no message"
  message=$(probe dump 无法保存 | grep -F '无法识别' | head -1)
  [[ "$message" == *"$words"* ]] || fail "$field '$text': message $message"
  probe answer 无法保存 ok || fail "the message could not be answered"
  wait_for '! probe wait 无法保存 0' || fail "the message stayed"
  [ "$(window_visible 参数设置)" = 1 ] || fail "$field '$text': the settings window was hidden"
  [ "$(md5sum <"$work/config.ini")" = "$before" ] || fail "$field '$text': config.ini changed: $(config_text)"
  pass "$field '$text' refused: $(cut -d'|' -f4 <<<"$message")"
  probe settext 参数设置 "$field" "$original"
done

# Full-width digits and spaces around them, as an input method types them.
probe settext 参数设置 StartHour "２０"
probe settext 参数设置 StartMinute "　０５ "
probe settext 参数设置 ProgrammeMinutes "９０"
probe settext 参数设置 ResetWait " ７　"
[ "$(control_text 参数设置 ComposedStart)" = "2030/5/1/20/05/0" ] || fail "composed $(control_text 参数设置 ComposedStart)"
probe click 参数设置 SaveButton
wait_for '[ "$(config_value 开播时间)" = 2030/5/1/20/05/0 ]' || fail "not saved: $(config_text)"
[ "$(probe count 无法保存)" = 0 ] || fail "a message box is open"
[ "$(config_value 节目时长)" = 90 ] || fail "length saved as $(config_value 节目时长)"
[ "$(config_value 等待时间)" = 7 ] || fail "wait saved as $(config_value 等待时间)"
[ "$(window_visible 参数设置)" = 0 ] || fail "the settings window is still shown"
pass "full-width digits saved as $(config_value 开播时间), length 90, wait 7"

# A full-width 60 in the second field wraps like a typed 60.
xdotool key alt+s
wait_for '[ "$(window_visible 参数设置)" = 1 ]' || fail "Alt+S did not show the settings window"
probe settext 参数设置 StartSecond "６０"
[ "$(control_text 参数设置 StartSecond)" = 0 ] || fail "second ６０ kept as $(control_text 参数设置 StartSecond)"
pass "full-width 60 seconds wraps to 0"
probe close Vantrel; probe answer 退出程序 ok; wait_app

# --- A hand-written file without [自动化]: the wait is empty and the move off.
lacking=$(studio_config 2030/5/1/8/30/0 60 假 5 | sed '/^\[自动化\]/,$d')
make_app_dir "$lacking"
start_app
wait_shown 参数设置 || fail "no settings window"
[ "$(control_text 参数设置 ResetWait)" = "" ] || fail "wait shown as $(control_text 参数设置 ResetWait)"
[ "$(control_extra 参数设置 AutoReset checked)" = 0 ] || fail "the move is ticked"

# With the move ticked an empty wait is refused.
probe click 参数设置 AutoReset
wait_for '[ "$(control_extra 参数设置 AutoReset checked)" = 1 ]' || fail "the move could not be ticked"
probe settext 参数设置 ProgrammeMinutes 61
probe click 参数设置 SaveButton
probe wait 无法保存 10 || fail "an empty wait with the move on: no message"
message=$(probe dump 无法保存 | grep -F '无法识别' | head -1)
[[ "$message" == *等待时间* ]] || fail "an empty wait with the move on: message $message"
probe answer 无法保存 ok || fail "the message could not be answered"
wait_for '! probe wait 无法保存 0' || fail "the message stayed"
cmp -s "$work/config.ini" <(iconv -f UTF-8 -t GBK <<<"$lacking" | sed 's/$/\r/') || fail "config.ini changed: $(config_text)"
pass "an empty wait with the move on refused"

# With the move off the same save goes through: only the length changes.
probe click 参数设置 AutoReset
wait_for '[ "$(control_extra 参数设置 AutoReset checked)" = 0 ]' || fail "the move could not be unticked"
probe click 参数设置 SaveButton
wait_for '[ "$(config_value 节目时长)" = 61 ]' || fail "not saved: $(config_text)"
[ "$(probe count 无法保存)" = 0 ] || fail "a message box is open"
expected=$(studio_config 2030/5/1/8/30/0 61 假 5 | sed '/^\[自动化\]/,$d')
cmp "$work/config.ini" <(iconv -f UTF-8 -t GBK <<<"$expected" | sed 's/$/\r/') ||
  fail "config.ini is not the file with only the length changed: $(config_text)"
pass "saved without [自动化]: every other byte as it was"
probe close Vantrel; probe answer 退出程序 ok; wait_app
