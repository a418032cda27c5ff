#!/usr/bin/env bash
# The rundown over midnight and over a weekend, with the program's clock faked
# (libfaketime under wine64, as the clock-step test does) to 15 s before
# midnight on a Friday and on a Sunday: an item that runs past midnight belongs
# to the day it started on and stays on air after midnight; after it, Saturday
# goes to the weekend item and Monday to the weekday one. Each run is a fresh
# start, so what is on air follows from the rundown and the time alone.
. "$(dirname "$0")/lib.sh"

if [ "${VANTREL_ARCH:-}" = win64 ]; then build64=$build; else build64=$(dirname "$build")/win64; fi
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
for needed in "$build64/Vantrel.exe" "$build64/probe.exe" "$build64/digifaw.ttf" "$faketime_lib" /usr/lib/wine/wine64; do
  if [ ! -e "$needed" ]; then
    echo "SKIP: $needed is missing (build the x86_64 programs; install faketime, wine64)"
    exit 77
  fi
done
if [ "${VANTREL_ARCH:-}" != win64 ]; then
  # shellcheck disable=SC1091
  . "$source/tools/wine-arch.sh"
  vantrel_wine_env win64
  export WINEPREFIX=$build/wineprefix-steps64
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
fi
probe() { wine "$build64/probe.exe" "$@"; }
export TZ=Asia/Shanghai

# $1 the faked start of the program's clock; waits for its window.
start_faked() {
  make_app_dir "$(studio_config 2030/1/1/0/0/0 5 假 0)"
  cp "$build64/Vantrel.exe" "$build64/digifaw.ttf" "$work/"
  printf '开始,时长,节目名称,日期\n23:59:40,0:00:35,跨夜,\n8:00:00,1:00:00,早间新闻,一二三四五\n9:00:00,1:00:00,周末节目,六日\n' |
    iconv -f UTF-8 -t GBK | sed 's/$/\r/' >"$work/节目单.csv"
  # The Wine server runs unfaked; only the program's clock is.
  wineserver -p10 2>/dev/null || true
  (cd "$work" && LD_PRELOAD=$faketime_lib FAKETIME="@$1" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    exec wine Vantrel.exe) &
  app_pid=$!
  probe wait Vantrel 30 || fail "the clock window did not appear"
}

# $1 the day, $2 the faked start, $3 the start of the item past midnight, $4 what follows it.
check_night() {
  start_faked "$2"
  wait_for "[ \"\$(config_value 开播时间)\" = '$3' ]" ||
    fail "$1: 开播时间 $(config_value 开播时间), expected the item past midnight, $3"
  # After midnight it is still on air, counted from its start the day before.
  wait_for "[ \"\$(control_text Vantrel BeijingReadout)\" \\< '12' ]" ||
    fail "$1: the clock shows $(control_text Vantrel BeijingReadout), not past midnight"
  [ "$(config_value 开播时间)" = "$3" ] || fail "$1: after midnight 开播时间 $(config_value 开播时间)"
  [ "$(control_text Vantrel StartCaption)" = "开播正计：" ] || fail "$1: caption $(control_text Vantrel StartCaption)"
  left=$(control_text Vantrel EndReadout)
  [[ "$left" =~ ^00:00:(0[0-9]|1[0-5])$ ]] || fail "$1: end row $left after midnight"
  pass "$1: the item from $3 is on air past midnight (end row $left)"
  # Its end passed (wait 0): the next day's programme.
  wait_for "[ \"\$(config_value 开播时间)\" = '$4' ]" ||
    fail "$1: after the item past midnight 开播时间 $(config_value 开播时间), expected $4"
  [ "$(config_value 节目时长)" = 60 ] || fail "$1: 节目时长 $(config_value 节目时长)"
  wait_for "[ \"\$(control_text Vantrel StartCaption)\" = '开播倒计：' ]" ||
    fail "$1: caption $(control_text Vantrel StartCaption) before $4"
  pass "$1: then $4 ($(control_text Vantrel StartReadout) to go)"
  probe close Vantrel; probe answer 退出程序 ok; wait_app
}

check_night "Friday into Saturday" "2026-12-18 23:59:45" 2026/12/18/23/59/40 2026/12/19/9/0/0
check_night "Sunday into Monday" "2026-12-20 23:59:45" 2026/12/20/23/59/40 2026/12/21/8/0/0
