#!/usr/bin/env bash
# The scenes of tools/screenshots.sh on one desktop ($VANTREL_SIZE): run by it,
# with the desktop's variables set.
. "$VANTREL_SOURCE/tests/e2e/lib.sh"
shots=${VANTREL_SHOTS:?}
size=${VANTREL_SIZE:?}

slash_form() { date -d "@$1" '+%Y/%-m/%-d/%-H/%-M/%-S'; }
# Waits until $1 seconds (Unix, fractions allowed) and saves the screen as $2.
shoot_at() {
  local wait
  wait=$(awk -v t="$1" -v n="$(date +%s.%N)" 'BEGIN { d = t - n; print (d > 0 ? d : 0) }')
  sleep "$wait"
  screenshot "$shots/$2"
  echo "$shots/$2"
}
quit_app() {
  probe close Vantrel
  probe answer 退出程序 ok || fail "no exit confirmation"
  wait_app
  timeout 10 wineserver -w 2>/dev/null || true
}

# A one-minute programme with every cue on: the start in 16 s, the end a minute later. The
# lamp asks time servers this machine cannot reach: grey, then red.
start_at=$(( $(date +%s) + 16 ))
end_at=$(( start_at + 60 ))
port=$(free_port) || fail "no free port"
make_app_dir "$(studio_config "$(slash_form $start_at)" 1 假 0)
[提醒]
结束预警秒数=40
结束危险秒数=20
闪烁秒数=10
超时显示=真
同步指示=真
[远程控制]
启用=真
端口=$port
口令=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
start_app
wait_shown 参数设置 || fail "no settings window"
probe close 参数设置 >/dev/null 2>&1 || xdotool key alt+s
shoot_at $((start_at - 3)).2 "$size-start-blink-bright.png"
shoot_at $((start_at - 3)).7 "$size-start-blink-dim.png"
shoot_at $((end_at - 50)).3 "$size-end-normal.png"
shoot_at $((end_at - 30)).3 "$size-end-warning.png"
shoot_at $((end_at - 15)).3 "$size-end-danger.png"
shoot_at $((end_at - 5)).2 "$size-end-blink-bright.png"
shoot_at $((end_at - 5)).7 "$size-end-blink-dim.png"
shoot_at $((end_at + 5)).3 "$size-overtime.png"
quit_app

# With a rundown and 显示节目名称: the name of the programme on air under the rows, the lamp
# beside it. The folder of the scene before, with the key added: the settings pages shot next
# show that folder's settings.
now=$(date +%s)
iconv -f GBK -t UTF-8 "$work/config.ini" | sed 's/^字体大小=300\r$/&\n显示节目名称=真\r/' |
  iconv -f UTF-8 -t GBK >"$work/config.new" && mv "$work/config.new" "$work/config.ini"
printf '%s\r\n' '开始,时长,节目名称,日期' "$(date -d "@$((now - 600))" +%-H:%M:%S),1:00:00,\"晚间新闻, 特别版\"," |
  iconv -f UTF-8 -t GBK >"$work/节目单.csv"
start_app
wait_shown 参数设置 || fail "no settings window"
probe close 参数设置 >/dev/null 2>&1 || xdotool key alt+s
wait_for '[ -n "$(control_text Vantrel ProgrammeName)" ]' || fail "no programme name on the clock"
shoot_at $(($(date +%s) + 2)).3 "$size-name-line.png"
quit_app
[ "$size" = 1920x1080 ] || exit 0

# The settings pages of the cues, the control port and the rundown, cut out of the screen. A
# day's rundown beside the exe, as a spreadsheet on a Chinese Windows saves it (GBK, CRLF).
printf '%s\r\n' '开始,时长,节目名称,日期' '6:30,0:29:30,早间新闻,一二三四五' '12:00,30,午间新闻,' \
  '12:30,1:00:00,"生活杂志, 周末版",六日' '12:45,15,天气预报,' '18:00,0:29:30,晚间新闻,' \
  '23:30,90,深夜电影,2026-12-24' | iconv -f UTF-8 -t GBK >"$work/节目单.csv"
start_app
wait_shown 参数设置 || fail "no settings window"
# Where the program does not list the file itself, the same items go in through the page's fields.
if [ "$(control_text 参数设置 RundownStatusText)" = 节目单为空。 ]; then
  count=0
  while IFS=, read -r -u 3 start length name days; do
    probe settext 参数设置 RundownStart "$start"
    probe settext 参数设置 RundownLength "$length"
    probe settext 参数设置 RundownName "$name"
    probe settext 参数设置 RundownDays "$days"
    probe click 参数设置 RundownAddButton
    count=$((count + 1))
    wait_for "control_text 参数设置 RundownStatusText | grep -q '^共$count个'" || fail "item $count not added"
  done 3<<'ITEMS'
6:30,0:29:30,早间新闻,一二三四五
12:00,30,午间新闻,
12:30,1:00:00,生活杂志 周末版,六日
12:45,15,天气预报,
18:00,0:29:30,晚间新闻,
23:30,90,深夜电影,2026-12-24
ITEMS
fi
settings_page_shot() {
  local x y w h
  select_page "$1"
  IFS=, read -r x y w h <<<"$(window_rect 参数设置)"
  screenshot "$work/screen.png"
  convert "$work/screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$shots/$2"
  echo "$shots/$2"
}
# The pages in the order of the tab control (resources/settings_form.h).
pages=$(sed -n 's/.*enum class SettingsPage : int { \(.*\) };.*/\1/p' "$VANTREL_SOURCE/resources/settings_form.h" | tr -d ' ' | tr ',' '\n')
for page in Display Reminders Remote Rundown Link; do
  index=$(grep -nx "$page" <<<"$pages" | cut -d: -f1 || true)
  [ -n "$index" ] && settings_page_shot $((index - 1)) "settings-$page.png"
done
quit_app

# A PC where the face was never installed: the digits all the same.
wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v "DigifaceWide (TrueType)" /f >/dev/null 2>&1 || true
rm -f "$WINEPREFIX/drive_c/windows/Fonts/digifaw.ttf"
timeout 10 wineserver -w 2>/dev/null || true
[ "$(probe face DigifaceWide | tr -d '\r')" = 0 ] || fail "the face is still installed"
make_app_dir "$(studio_config "$(slash_form $(( $(date +%s) + 3600 )))" 60 假 0)"
start_app
wait_shown Vantrel || fail "the clock window is not shown"
sleep 2
screenshot "$shots/first-start-face-not-installed.png"
echo "$shots/first-start-face-not-installed.png"
quit_app
