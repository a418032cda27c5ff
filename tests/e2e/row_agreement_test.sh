#!/usr/bin/env bash
# The rows turn together. The start and end rows, read together every few milliseconds, never
# disagree: at the start second the end row shows the time left in the same moment as the start
# row starts counting up, a save on air shows the new end at once (no blink of 00:00:00), and
# Alt+R on air sets the end row to 00:00:00 in the same moment as the start row counts down.
. "$(dirname "$0")/lib.sh"

slash_form() { date -d "@$1" '+%Y/%-m/%-d/%-H/%-M/%-S'; }
next_day_slash_form() {
  echo "$(date -d "$(date -d "@$1" +%F) + 1 day" '+%Y/%-m/%-d')/$(date -d "@$1" '+%-H/%-M/%-S')"
}

# Reads the caption, start and end rows together every 5 ms for $1 seconds into $work/$2.
sample_rows() {
  probe sample Vantrel StartCaption,StartReadout,EndReadout "$1" 5 | tr -d '\r' >"$work/$2"
}

# Fails with the first sample of file $1 on which the rows disagree, for a programme of any of
# the lengths in minutes $2 ("60" or "60 90"): counting down with an end row other than 00:00:00,
# or counting up with an end row other than the length less the time since the start.
check_rows() {
  local file=$1 minutes=$2 what=$3 bad
  [ "$(wc -l <"$file")" -ge 100 ] || fail "$what: only $(wc -l <"$file") samples"
  bad=$(awk -v minutes="$minutes" '
    function secs(t, f) { split(t, f, ":"); return f[1] * 3600 + f[2] * 60 + f[3] }
    {
      ok = 0
      if ($2 == "开播倒计：") ok = ($4 == "00:00:00")
      else if ($2 == "开播正计：") {
        n = split(minutes, m, " ")
        for (i = 1; i <= n; i++) {
          due = m[i] * 60 - secs($3)
          if (due < 0) due = 0
          if (secs($4) == due) ok = 1
        }
      }
      if (!ok) { print; exit }
    }' "$file")
  [ -z "$bad" ] || fail "$what: the rows disagree at $bad"
}

# The start second of a one-hour programme, 20 s from now: time enough for the program to start
# on a busy machine. Read from 3 s before it to 3 s after.
start_at=$(( $(date +%s) + 20 ))
make_app_dir "$(studio_config "$(slash_form $start_at)" 60 假 0)"
start_app
wait_shown 参数设置 || fail "no settings window"
now=$(date +%s)
(( now <= start_at - 2 )) || fail "the program took too long to start"
(( now >= start_at - 3 )) || sleep $(( start_at - 3 - now ))
sample_rows $(( start_at + 3 - $(date +%s) )) start.txt
check_rows "$work/start.txt" 60 "start second"
grep -q ' 开播倒计：' "$work/start.txt" || fail "start second: never counted down"
grep -q ' 开播正计： 00:00:01 00:59:59$' "$work/start.txt" \
  || fail "start second: never showed the first second ($(tail -1 "$work/start.txt"))"
pass "start second: $(wc -l <"$work/start.txt") samples, the end row turned with the start row"

# A save on air that makes the programme 90 minutes long.
sample_rows 6 save.txt &
sampler=$!
sleep 1
probe settext 参数设置 ProgrammeMinutes 90
probe click 参数设置 SaveButton
wait "$sampler"
check_rows "$work/save.txt" "60 90" "save"
grep -Eq ' 开播正计： 00:00:[0-9]{2} 01:29:[0-9]{2}$' "$work/save.txt" \
  || fail "save: the end row never counted to the new end ($(tail -1 "$work/save.txt"))"
wrong=$(awk '$4 ~ /^01:29:/ { longer = 1 } longer && $4 ~ /^00:59:/ { print; exit }' "$work/save.txt")
[ -z "$wrong" ] || fail "save: the old end came back at $wrong"
[ "$(config_value 节目时长)" = 90 ] || fail "save: 节目时长 is $(config_value 节目时长)"
pass "save on air: the end row went from the old end to the new one without 00:00:00"

# Alt+R on air, with the pointer over the clock (the settings window is hidden now).
wait_for '[ "$(window_visible 参数设置)" = 0 ]' || fail "the settings window stayed shown"
IFS=, read -r cx cy cw ch <<<"$(window_rect Vantrel)"
click_at $((cx + cw / 2)) $((cy + ch / 2))
sample_rows 4 next_day.txt &
sampler=$!
sleep 1
xdotool key alt+r
wait "$sampler"
check_rows "$work/next_day.txt" 90 "Alt+R"
grep -q ' 开播正计： ' "$work/next_day.txt" || fail "Alt+R: the programme was not on air before"
[ "$(tail -1 "$work/next_day.txt" | cut -d' ' -f2)" = "开播倒计：" ] \
  || fail "Alt+R: the start did not move ($(tail -1 "$work/next_day.txt"))"
[ "$(config_value 开播时间)" = "$(next_day_slash_form "$start_at")" ] \
  || fail "Alt+R did not move the start a day: $(config_value 开播时间)"
pass "Alt+R on air: the end row read 00:00:00 in the moment the start row counted down"

probe close Vantrel
probe answer 退出程序 ok || fail "no exit confirmation"
wait_app
