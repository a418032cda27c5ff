#!/usr/bin/env bash
# The programme's name under the clock's rows ([显示区域] 显示节目名称). Off (a file without the
# key): no line, nothing drawn under the rows. Switched on by its check box on "显示设置" and saved:
# the name of the programme on air shows under the rows at once, which keep their places; once it
# has ended, the next one with its start. A file that has it on shows the name from the start.
. "$(dirname "$0")/lib.sh"

# A zone in which the next minutes do not cross midnight.
export TZ=UTC
[ "$(date +%H%M)" -ge 2350 ] && export TZ=Asia/Shanghai

at() { date -d "@$(($1))" +%-H:%M:%S; }
hhmm() { date -d "@$(($1))" +%H:%M; }
now=$(date +%s)
# On air from 30 s ago for the next 70 s; the next one starts on a whole minute at least two
# minutes on, after a gap.
on_end=$((now + 70))
next=$(((now + 190) / 60 * 60))
rundown() {
  printf '开始,时长,节目名称,日期\n%s,0:01:40,"晚间新闻, 特别版",\n%s,0:30:00,天气预报,\n' \
    "$(at now-30)" "$(at next)" | iconv -f UTF-8 -t GBK | sed 's/$/\r/' >"$work/节目单.csv"
}

# Bright (name) pixels in the region WxH+X+Y of image $1.
bright_pixels() {
  convert "$1" -crop "$2" +repage -alpha off -colorspace gray -threshold 50% \
    -format '%[fx:mean*w*h]' info: | awk '{ printf "%d\n", $1 + 0.5 }'
}

make_app_dir "$(studio_config 2030/1/1/0/0/0 5 假 0)"
rundown
start_app
wait_shown 参数设置 || fail "no settings window"
wait_for '[ "$(control_text Vantrel StartCaption)" = "开播正计：" ]' || fail "the programme is not on air"
line=$(control_line Vantrel ProgrammeName)
[ "$(cut -d'|' -f6 <<<"$line")" = 0 ] || fail "a name line shows while it is off: $line"
[ -z "$(control_text Vantrel ProgrammeName)" ] || fail "the name line holds text while off: $line"
rows_off=$(probe dump Vantrel | grep -E 'control\|(Beijing|Start|End)(Caption|Readout)\|' | cut -d"|" -f2,5)
IFS=, read -r ex ey ew eh <<<"$(control_rect Vantrel EndReadout)"
IFS=, read -r _ _ ww wh <<<"$(window_rect Vantrel)"
screenshot "$work/off.png"
below=$(bright_pixels "$work/off.png" "${ww}x$((wh - ey - eh))+0+$((ey + eh))")
((below == 0)) || fail "$below bright pixels under the rows while the line is off"
pass "off: no name line, nothing under the rows"

# Switched on on the display page and saved: at once, the name of the programme on air.
select_page 1
[ "$(cut -d'|' -f6 <<<"$(control_line 参数设置 NameLine)")" = 1 ] || fail "no 显示节目名称 on the display page"
[ "$(control_extra 参数设置 NameLine checked)" = 0 ] || fail "显示节目名称 checked while off"
probe click 参数设置 NameLine
probe click 参数设置 SaveButton
wait_for '[ "$(config_value 显示节目名称)" = 真 ]' || fail "显示节目名称 not saved: $(config_text)"
wait_for '[ "$(control_text Vantrel ProgrammeName)" = "晚间新闻, 特别版" ]' ||
  fail "the line shows '$(control_text Vantrel ProgrammeName)'"
line=$(control_line Vantrel ProgrammeName)
[ "$(cut -d'|' -f6 <<<"$line")" = 1 ] || fail "the name line is not shown: $line"
IFS=, read -r nx ny nw nh <<<"$(control_rect Vantrel ProgrammeName)"
((ny >= ey + eh && ny + nh <= wh && nx >= 0 && nx + nw <= ww && nh > 10)) ||
  fail "name line at $nx,$ny ${nw}x$nh, rows end at $((ey + eh)), window ${ww}x$wh"
rows_on=$(probe dump Vantrel | grep -E 'control\|(Beijing|Start|End)(Caption|Readout)\|' | cut -d"|" -f2,5)
[ "$rows_on" = "$rows_off" ] || fail "the rows moved: $rows_off -> $rows_on"
drawn() {
  screenshot "$work/on.png"
  (($(bright_pixels "$work/on.png" "${nw}x${nh}+${nx}+${ny}") > 100))
}
wait_for drawn || fail "no name drawn at $nx,$ny ${nw}x$nh"
pass "on: '$(control_text Vantrel ProgrammeName)' under the rows at $nx,$ny ${nw}x$nh"

# Ended (a wait of 0): the next one with its start.
while (($(date +%s) < on_end)); do sleep 1; done
expected="下一节目 $(hhmm next) 天气预报"
wait_for "[ \"\$(control_text Vantrel ProgrammeName)\" = '$expected' ]" ||
  fail "after the end the line shows '$(control_text Vantrel ProgrammeName)', expected '$expected'"
pass "after the end: '$expected'"
probe close Vantrel; probe answer 退出程序 ok; wait_app

# A file with the line on shows the name from the start.
now=$(date +%s) next=$(((now + 190) / 60 * 60))
make_app_dir "$(studio_config 2030/1/1/0/0/0 5 假 0 | sed 's/^字体大小=300$/&\n显示节目名称=真/')"
rundown
start_app
wait_for '[ "$(control_text Vantrel ProgrammeName)" = "晚间新闻, 特别版" ]' ||
  fail "at start-up the line shows '$(control_text Vantrel ProgrammeName)'"
[ "$(cut -d'|' -f6 <<<"$(control_line Vantrel ProgrammeName)")" = 1 ] || fail "the line is not shown at start-up"
rows_start=$(probe dump Vantrel | grep -E 'control\|(Beijing|Start|End)(Caption|Readout)\|' | cut -d"|" -f2,5)
[ "$rows_start" = "$rows_off" ] || fail "the rows at start-up with the line: $rows_start, without: $rows_off"
pass "显示节目名称=真 in config.ini: the name from the start"
probe close Vantrel; probe answer 退出程序 ok; wait_app
