#!/usr/bin/env bash
# The end read-out, read every 20 ms, shows nothing but 00:00:00 once the start has moved to the
# next day: after the automatic roll-over at the end of a programme, and after Alt+R in the middle
# of one. Before the move it counts down.
. "$(dirname "$0")/lib.sh"

# Reads the end read-out every 20 ms for $1 seconds into $work/$2.
sample_end_row() { probe sample Vantrel 结束计时 "$1" 20 | tr -d '\r' >"$work/$2"; }

# In the samples of file $1: the end row counted down to a read-out matching $2, and from the
# first 00:00:00 after that on shows nothing else.
check_samples() {
  local file=$1 counted=$2 what=$3 wrong
  [ "$(wc -l <"$file")" -ge 100 ] || fail "$what: only $(wc -l <"$file") samples"
  grep -Eq " $counted\$" "$file" || fail "$what: the end row never counted ($(sort -u -k2 "$file" | head -3 | tr '\n' ' '))"
  wrong=$(awk -v counted="$counted" '
    $2 ~ "^" counted "$" { seen = 1 }
    seen && $2 == "00:00:00" { zero = 1 }
    zero && $2 != "00:00:00" { print; exit }' "$file")
  [ -z "$wrong" ] || fail "$what: after 00:00:00 the end row showed $wrong"
  grep -q ' 00:00:00$' "$file" || fail "$what: the end row never reached 00:00:00"
}

# The slash form of the Unix time $1, and of the same wall-clock time a day later.
slash_form() { date -d "@$1" '+%Y/%-m/%-d/%-H/%-M/%-S'; }
next_day_slash_form() {
  echo "$(date -d "$(date -d "@$1" +%F) + 1 day" '+%Y/%-m/%-d')/$(date -d "@$1" '+%-H/%-M/%-S')"
}

# A one-minute programme ending 15 s from now; the roll-over comes one second after the end.
end_at=$(( $(date +%s) + 15 ))
start=$(slash_form $((end_at - 60)))
make_app_dir "$(studio_config "$start" 1 真 0)"
start_app
left=$(( end_at + 4 - $(date +%s) ))
(( left >= 7 )) || fail "the program took too long to start"
sample_end_row "$left" rollover.txt
check_samples "$work/rollover.txt" '00:00:(0[1-9]|1[0-5])' "roll-over"
[ "$(config_value 开播时间)" = "$(next_day_slash_form $((end_at - 60)))" ] \
  || fail "the start did not roll over: $(config_value 开播时间)"
[ "$(control_text Vantrel 标签2)" = "开播倒计：" ] || fail "caption after the roll-over: $(control_text Vantrel 标签2)"
pass "roll-over: $(grep -c ' 00:00:00$' "$work/rollover.txt") readings of 00:00:00 after the count, nothing else"
probe close Vantrel
probe answer 退出程序 ok || fail "no exit confirmation"
wait_app
timeout 10 wineserver -w 2>/dev/null || true

# A one-hour programme half-way through; Alt+R two seconds into the sampling.
start_at=$(( $(date +%s) - 1800 ))
start=$(slash_form $start_at)
make_app_dir "$(studio_config "$start" 60 真 0)"
start_app
probe wait 参数设置 10 || fail "no settings window"
IFS=, read -r sx sy _ _ <<<"$(window_rect 参数设置)"
click_at $((sx + 5)) $((sy + 5))
sample_end_row 5 next_day.txt &
sampler=$!
sleep 2
xdotool key alt+r
wait "$sampler"
check_samples "$work/next_day.txt" '00:(29:[0-9]{2}|30:00)' "Alt+R"
[ "$(config_value 开播时间)" = "$(next_day_slash_form $start_at)" ] \
  || fail "Alt+R did not move the start a day: $(config_value 开播时间)"
pass "Alt+R: $(grep -c ' 00:00:00$' "$work/next_day.txt") readings of 00:00:00 after the count, nothing else"
