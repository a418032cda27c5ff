#!/usr/bin/env bash
# A change of daylight saving shows at once. In a zone whose daylight saving begins (late in
# December: ends) a few seconds after the program starts, the current-time row shows the new
# hour from the first reading after the change, never the old offset's time, and the start row
# counts from the start on the same clock.
. "$(dirname "$0")/lib.sh"

seconds_of() { IFS=: read -r h m s <<<"${1%%.*}"; echo $((10#$h * 3600 + 10#$m * 60 + 10#$s)); }

# The zone: UTC+3, daylight saving UTC+4. The change comes 25 s from now, time enough for the
# program to start on a busy machine; daylight saving lasts from it to the last day of the year,
# or late in December from the year's start to it.
change=$(($(date +%s) + 25))
standard=$((change + 3 * 3600))
day=$((10#$(date -u -d "@$standard" +%j) - 1))
if ((day < 359)); then
  zone="VST-3VDT,$day/$(date -u -d "@$standard" +%T),364/0"
else
  daylight=$((change + 4 * 3600))
  day=$((10#$(date -u -d "@$daylight" +%j) - 1))
  zone="VST-3VDT,0/0,$day/$(date -u -d "@$daylight" +%T)"
fi
export TZ=$zone
before=$(date -d "@$((change - 1))" +%T)
after=$(date -d "@$change" +%T)
# The rule itself, as the system library reads it: the clock jumps an hour at the change.
jump=$((($(seconds_of "$after") - $(seconds_of "$before") + 86400) % 86400))
((jump == 3601 || jump == 86400 - 3599)) || fail "zone $TZ: $before then $after"

# A one-hour programme that began ten minutes before the change.
start_at=$((change - 600))
start_local=$(date -d "@$start_at" +%T)
make_app_dir "$(studio_config "$(date -d "@$start_at" '+%Y/%-m/%-d/%-H/%-M/%-S')" 60 假 0)"
start_app
wait_shown 参数设置 || fail "no settings window"
# Reading from 4 s before the change to 3 s after it.
now=$(date +%s)
((now <= change - 3)) || fail "the program took too long to start"
((now >= change - 4)) || sleep $((change - 4 - now))
probe sample Vantrel BeijingReadout,StartReadout $((change + 3 - $(date +%s))) 5 \
  | tr -d '\r' >"$work/change.txt"
[ "$(wc -l <"$work/change.txt")" -ge 100 ] || fail "only $(wc -l <"$work/change.txt") samples"

# Each sample: the probe's local time, the current-time row, the start row. The row shows the
# probe's second or, just after a second turned, the one before; the start row is the time since
# the start on the same clock. The probe reads its time with GetLocalTime, which under Wine keeps
# the old offset for a moment after the change: a probe time in the second after the change,
# read on the old offset, goes with a row that shows the first second after it.
wrong=$(awk -v start="$(seconds_of "$start_local")" -v before="$(seconds_of "$before")" \
  -v after="$after" '
  function secs(t, f) { split(t, f, ":"); return f[1] * 3600 + f[2] * 60 + int(f[3]) }
  {
    late = (secs($1) - secs($2) + 86400) % 86400
    counted = (secs($2) - start + 86400) % 86400
    probeOnOldOffset = $2 == after && (secs($1) - before + 86400) % 86400 <= 1
    if ((late > 1 && !probeOnOldOffset) || counted != secs($3)) { print; exit }
  }' "$work/change.txt")
[ -z "$wrong" ] || fail "zone $TZ, change $before -> $after: the rows show $wrong"
grep -q " $before " "$work/change.txt" || fail "never showed $before (the last second before)"
grep -q " $after " "$work/change.txt" || fail "never showed $after (the first second after)"
pass "zone $TZ: $before then $after, $(wc -l <"$work/change.txt") samples, none an hour off"

probe close Vantrel
probe answer 退出程序 ok || fail "no exit confirmation"
wait_app
