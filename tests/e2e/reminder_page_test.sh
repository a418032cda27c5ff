#!/usr/bin/env bash
# The "提醒" page: a number the clock cannot use is refused at save with a message naming the
# field and nothing is written; a save that leaves the page as it came writes no 提醒 section into
# a file that has none; values saved there go to config.ini and reach the clock at once: the end
# row turns amber, and the sync lamp shows in the clock window's bottom-right corner.
. "$(dirname "$0")/lib.sh"

slash_form() { date -d "@$1" '+%Y/%-m/%-d/%-H/%-M/%-S'; }
# A programme running for half an hour, 90 s before its end.
start_at=$(( $(date +%s) - 1800 + 90 ))
make_app_dir "$(studio_config "$(slash_form $start_at)" 30 假 0)"
start_app
wait_shown 参数设置 || fail "no settings window"
select_page 5
[ "$(cut -d'|' -f6 <<<"$(control_line 参数设置 WarningSeconds)")" = 1 ] || fail "no 提醒 page"
[ "$(cut -d'|' -f6 <<<"$(control_line 参数设置 StartHour)")" = 0 ] || fail "the 提醒 page shows the first page's fields"

# Left as it came: no section.
probe click 参数设置 SaveButton
wait_for '[ "$(window_visible 参数设置)" = 0 ]' || fail "the settings window did not hide"
config_text | grep -q '提醒' && fail "an untouched page wrote: $(config_text)"
pass "a save with the page untouched writes no 提醒 section"

xdotool key alt+s
wait_shown 参数设置 || fail "the settings window did not come back"
before=$(config_text)
probe settext 参数设置 WarningSeconds 100
probe settext 参数设置 DangerSeconds -5
[ "$(control_text 参数设置 PreviewWarning)" = "00:01:40" ] || fail "preview shows $(control_text 参数设置 PreviewWarning)"
probe click 参数设置 SaveButton
wait_for "probe dump 无法保存 2>/dev/null | grep -q '结束危险秒数“-5”'" \
  || fail "no message naming 结束危险秒数: $(probe dump 无法保存 2>&1)"
probe answer 无法保存 ok || fail "the message could not be answered"
[ "$(config_text)" = "$before" ] || fail "a refused save wrote config.ini"
[ "$(window_visible 参数设置)" = 1 ] || fail "the settings window hid after a refused save"
pass "结束危险秒数 -5 refused, nothing written"

probe settext 参数设置 DangerSeconds 20
probe settext 参数设置 BlinkSeconds 10
probe click 参数设置 Overtime
probe click 参数设置 SyncLamp
probe click 参数设置 SaveButton
wait_for '[ "$(config_value 结束预警秒数)" = 100 ]' || fail "not saved: $(config_text)"
for kv in 结束预警秒数=100 结束危险秒数=20 闪烁秒数=10 超时显示=真 同步指示=真; do
  [ "$(config_value "${kv%%=*}")" = "${kv#*=}" ] || fail "${kv%%=*} saved as $(config_value "${kv%%=*}")"
done
config_text | grep -q '^\[提醒\]$' || fail "no 提醒 section: $(config_text)"
pass "the page's values saved under [提醒]"

# At once on the clock: with about 80 s left the end row is amber.
IFS=, read -r x y w h <<<"$(control_rect Vantrel EndReadout)"
amber_now() { screenshot "$work/shot.png"; (( $(count_colour "$work/shot.png" "${w}x${h}+${x}+${y}" 255,176,0) > 500 )); }
wait_for amber_now || fail "the end row did not turn amber"
pass "the end row is amber with $(control_text Vantrel EndReadout) left"

# The lamp: shown, round, in the bottom-right corner below the rows.
line=$(control_line Vantrel SyncLamp)
[ "$(cut -d'|' -f6 <<<"$line")" = 1 ] || fail "the lamp is not shown: $line"
IFS=, read -r lx ly lw lh <<<"$(control_rect Vantrel SyncLamp)"
IFS=, read -r _ _ ww wh <<<"$(window_rect Vantrel)"
(( lw > 10 && lw == lh && lx + lw < ww && ly + lh < wh && ly >= y + h )) || fail "lamp at $lx,$ly ${lw}x$lh in ${ww}x$wh"
lamp_lit() {
  screenshot "$work/lamp.png"
  local grey red
  grey=$(count_colour "$work/lamp.png" "${lw}x${lh}+${lx}+${ly}" 128,128,128)
  red=$(count_colour "$work/lamp.png" "${lw}x${lh}+${lx}+${ly}" 255,0,0)
  # A disc fills about 79 % of its square, and no more.
  (( grey + red > lw * lh * 7 / 10 && grey + red < lw * lh * 9 / 10 ))
}
wait_for lamp_lit || fail "no round lamp at $lx,$ly"
pass "the sync lamp shows at $lx,$ly (${lw} px)"
probe close Vantrel
probe answer 退出程序 ok || fail "no exit confirmation"
wait_app
