#!/usr/bin/env bash
# The settings window at every start, filled from config.ini; editing the
# start and saving it; the hotkeys that show it, move the start and quit.
. "$(dirname "$0")/lib.sh"

full_config=$(studio_config 2030/5/1/8/30/0 60 假 5)

# --- Monitor 2 of 1 and a stored font size below the slider's range.
fixture=${full_config/显示器=1/显示器=2}
make_app_dir "${fixture/字体大小=300/字体大小=150}"
start_app
wait_shown 参数设置 || fail "no settings window"
# Monitor 2 stays chosen, shown as not connected (missing_monitor_test has more).
[ "$(control_extra 参数设置 Monitor selected)" = "1" ] || fail "monitor 2 of 1 not kept"
[ "$(control_extra 参数设置 Monitor items)" = "2" ] || fail "monitor list: $(control_line 参数设置 Monitor)"
[ "$(control_text 参数设置 Monitor)" = "显示器2（未连接）" ] || fail "monitor 2 shown as $(control_text 参数设置 Monitor)"
[ "$(control_extra 参数设置 FontSize pos)" = "200" ] || fail "font size 150 shown as $(control_extra 参数设置 FontSize pos)"
probe close Vantrel; probe answer 退出程序 ok; wait_app
pass "monitor 2 of 1: kept as not connected; font size 150 shows 200"

# --- No config.ini at all.
make_app_dir ""
start_app
wait_shown 参数设置 || fail "no settings window"
for s in "TextMargin 0" "DigitMargin 20" "FontSize 200"; do
  set -- $s
  [ "$(control_extra 参数设置 "$1" pos)" = "$2" ] || fail "$1 at $(control_extra 参数设置 "$1" pos), expected $2"
done
[ "$(control_text 参数设置 OffsetLeft)" = 0 ] && [ "$(control_text 参数设置 OffsetTop)" = 0 ] || fail "offsets"
[ "$(control_extra 参数设置 AutoReset checked)" = 0 ] || fail "auto reset box checked"
probe close Vantrel; probe answer 退出程序 ok; wait_app
[ ! -e "$work/config.ini" ] || fail "config.ini written without a save"
pass "no config.ini: sliders 0, 20, 200, offsets 0, box clear"

# --- A full config.ini: shown over the clock, filled from the file.
make_app_dir "$full_config"
start_app
wait_shown 参数设置 || fail "no settings window"
[ "$(control_text 参数设置 ComposedStart)" = "2030/5/1/8/30/0" ] || fail "start box: $(control_text 参数设置 ComposedStart)"
[ "$(control_text 参数设置 ProgrammeMinutes)" = 60 ] || fail "programme length"
[ "$(control_text 参数设置 StartHour)" = 8 ] || fail "hour field"
[ "$(control_text 参数设置 ResetWait)" = 5 ] || fail "wait box"
[ "$(control_extra 参数设置 Monitor selected)" = 0 ] || fail "monitor 1 not selected"
[ "$(control_text 参数设置 MonitorList)" = '显示器1:1920*1080\r\n' ] || fail "monitor lines: $(control_text 参数设置 MonitorList)"
pass "settings window filled from config.ini"

# Typing: the minute field wraps 75 to 0, the start box follows.
type_into 参数设置 StartMinute 75
[ "$(control_text 参数设置 StartMinute)" = 0 ] || fail "minute 75 kept as $(control_text 参数设置 StartMinute)"
type_into 参数设置 StartHour 09
type_into 参数设置 ProgrammeMinutes 1
[ "$(control_text 参数设置 ComposedStart)" = "2030/5/1/09/0/0" ] || fail "composed $(control_text 参数设置 ComposedStart)"
pass "typed fields wrap and compose: $(control_text 参数设置 ComposedStart)"

# The three spinners keep the 20 x 20 box of the form; the up arrow steps its field.
for spin in StartHourSpin StartMinuteSpin StartSecondSpin; do
  [ "$(control_rect 参数设置 $spin | cut -d, -f3,4)" = 20,20 ] || fail "$spin at $(control_rect 参数设置 $spin)"
done
IFS=, read -r wx wy _ _ <<<"$(window_rect 参数设置)"
IFS=, read -r sx sy sw sh <<<"$(control_rect 参数设置 StartSecondSpin)"
click_at $((wx + sx + sw / 2)) $((wy + sy + 4))
[ "$(control_text 参数设置 StartSecond)" = 1 ] || fail "second after the up arrow: $(control_text 参数设置 StartSecond)"
pass "spinner steps the second"

before=$(config_text)
probe click 参数设置 SaveButton
wait_for '[ "$(config_value 节目时长)" = 1 ]' || true
[ "$(window_visible 参数设置)" = 0 ] || fail "the settings window is still shown"
[ "$(control_text Vantrel EndReadout)" = "00:00:00" ] || fail "end read-out $(control_text Vantrel EndReadout)"
[ "$(config_value 开播时间)" = "2030/5/1/09/0/1" ] || fail "saved start $(config_value 开播时间)"
[ "$(config_value 节目时长)" = 1 ] || fail "saved length"
[ "$(config_value 自动重置)" = "假" ] || fail "saved flag $(config_value 自动重置)"
order=$(config_text | grep '^\[' | tr -d '\n')
[ "$order" = "[配置项][显示区域][自动化]" ] || fail "sections $order"
# Every key, in the file's own layout.
[ "$(config_text)" = "$(studio_config 2030/5/1/09/0/1 1 假 5)" ] || fail "config.ini: $(config_text)"
pass "saved: $(config_value 开播时间), window hidden, end read-out 00:00:00"

# Alt+S shows the window as it was left.
xdotool key alt+s
wait_for '[ "$(window_visible 参数设置)" = 1 ]' || fail "Alt+S did not show the settings window"
[ "$(control_text 参数设置 StartHour)" = "09" ] || fail "hour field re-read: $(control_text 参数设置 StartHour)"
pass "Alt+S shows the window as left"

# Alt+R three times: three days later, in the file too.
for day in 2 3 4; do
  xdotool key alt+r
  wait_for "[ \"\$(config_value 开播时间)\" = 2030/5/$day/9/0/1 ]" || fail "Alt+R to day $day: $(config_value 开播时间)"
done
[ "$(config_value 开播时间)" = "2030/5/4/9/0/1" ] || fail "after Alt+R x3: $(config_value 开播时间)"
[[ "$(control_text 参数设置 ComposedStart)" == 2030/5/4/* ]] || fail "date picker not moved: $(control_text 参数设置 ComposedStart)"
pass "Alt+R three times: $(config_value 开播时间)"

# Alt+Q: Cancel changes nothing, OK ends with code 0 and the file as it was.
saved=$(config_text)
xdotool key alt+q
probe answer 退出程序 cancel || fail "no confirmation"
wait_for '! probe wait 退出程序 0' || fail "the confirmation stayed"
kill -0 "$app_pid" || fail "ended on Cancel"
xdotool key alt+q
probe answer 退出程序 ok || fail "no confirmation"
wait_app
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
[ "$(config_text)" = "$saved" ] || fail "config.ini changed at exit"
pass "Alt+Q: Cancel keeps running, OK exits with 0, config.ini unchanged"

# --- A read-only config.ini: the save says so and the file stays intact.
make_app_dir "$full_config"
start_app
wait_shown 参数设置 || fail "no settings window"
wine attrib +r "$(winepath -w "$work/config.ini")" >/dev/null 2>&1 || fail "attrib"
before=$(md5sum <"$work/config.ini")
type_into 参数设置 ProgrammeMinutes 90
probe click 参数设置 SaveButton
wait_for '[ "$(probe count 保存失败)" = 1 ]' || fail "no message about the failed save"
# The message names the file by its Windows path.
message=$(probe dump 保存失败 | grep -F 'config.ini' | head -1)
[[ "$message" == *'\config.ini'* && "$message" != */* ]] || fail "message path: $message"
# Alt+R fails to save too while the box is open: no second box piles up.
for _ in 1 2 3; do xdotool key alt+r; sleep 0.3; done
sleep 1
[ "$(probe count 保存失败)" = 1 ] || fail "$(probe count 保存失败) failure messages open at once"
probe answer 保存失败 ok || fail "the failure message could not be answered"
[ "$(md5sum <"$work/config.ini")" = "$before" ] || fail "read-only config.ini changed"
ls "$work" | grep -qv -e '^config.ini$' -e '^Vantrel.exe$' -e '^digifaw.ttf$' && fail "stray files: $(ls "$work")"
pass "read-only config.ini: the operator is told once, with a Windows path, and the file is intact"
