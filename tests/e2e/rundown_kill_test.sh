#!/usr/bin/env bash
# The rundown's writes killed at random moments: a program writing 节目单.csv
# over and over through the program's writer (a new file, flushed, one rename)
# is killed, and after every kill 节目单.csv is there and is one whole version,
# the old one or a newer one; nothing but it is left in the folder, except
# possibly 节目单.csv.new, which is never read, is replaced by the next write and
# is removed when the program starts.
. "$(dirname "$0")/lib.sh"

trials=${RUNDOWN_KILL_TRIALS:-12}
make_app_dir
cp "$build/rundown_write_storm.exe" "$work/"
csv=$work/节目单.csv

# The version 节目单.csv holds; fails when it is not one whole version.
version=0
check_csv() {
  [ -f "$csv" ] || fail "$1: no 节目单.csv"
  local text lines n expected
  text=$(iconv -f GBK -t UTF-8 "$csv") || fail "$1: 节目单.csv is not GBK"
  [ "$(tail -c 2 "$csv" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "$1: the file is cut: $(tail -c 40 "$csv")"
  [ "$(head -1 <<<"$text" | tr -d '\r')" = "开始,时长,节目名称,日期" ] || fail "$1: header $(head -1 <<<"$text")"
  n=$(sed -n '2s/.*,版本\([0-9]*\),\r$/\1/p' <<<"$text")
  [ -n "$n" ] || fail "$1: no version in: $(sed -n 2p <<<"$text")"
  lines=$(tail -n +2 <<<"$text" | grep -c ",0:01:00,版本$n,"$'\r'"\$" || true)
  expected=$((1 + n % 40))
  [ "$lines" = "$expected" ] && [ "$(tail -n +2 <<<"$text" | wc -l)" = "$expected" ] ||
    fail "$1: version $n with $lines of $expected lines: $(tail -3 <<<"$text")"
  version=$n
}

previous=0 changed=0 leftovers=0
for ((trial = 1; trial <= trials; trial++)); do
  before=$(md5sum <"$csv" 2>/dev/null || true)
  (cd "$work" && exec wine rundown_write_storm.exe) &
  storm_pid=$!
  # Once this run writes, a random moment 0.2 to 1.2 s on.
  wait_for "[ \"\$(md5sum <'$csv' 2>/dev/null)\" != '$before' ]" || fail "trial $trial: nothing written"
  delay_ms=$((200 + RANDOM % 1000))
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  when="after $delay_ms ms"
  if ((trial % 2 == 0)); then
    # In the middle of a write: its new file is there.
    for ((i = 0; i < 100000; i++)); do
      [ -e "$csv.new" ] && { when+=", in a write"; break; }
    done
  fi
  kill -9 "$storm_pid"
  wait "$storm_pid" 2>/dev/null || true
  what="trial $trial (kill -9 $when)"
  check_csv "$what"
  ((version >= previous)) || fail "$what: the version went back from $previous to $version"
  ((version > previous)) && changed=$((changed + 1))
  previous=$version
  extra=$(ls -A "$work" | grep -vxF -e Vantrel.exe -e digifaw.ttf -e rundown_write_storm.exe \
    -e 节目单.csv -e 节目单.csv.new || true)
  [ -z "$extra" ] || fail "$what: left in the folder: $extra"
  [ -e "$csv.new" ] && leftovers=$((leftovers + 1))
  echo "$what: version $version$([ -e "$csv.new" ] && echo ", 节目单.csv.new left")"
done
((changed * 2 >= trials)) || fail "节目单.csv changed in only $changed of $trials trials"
pass "$trials kills: 节目单.csv always one whole version, changed in $changed trials, .new left $leftovers times"

# A leftover new file is replaced by the next write, and nothing else stays.
(cd "$work" && exec wine rundown_write_storm.exe) &
storm_pid=$!
before=$(md5sum <"$csv")
wait_for "[ \"\$(md5sum <'$csv')\" != '$before' ]" ||
  fail "the storm did not write again"
kill -9 "$storm_pid"; wait "$storm_pid" 2>/dev/null || true
check_csv "after the last run"
pass "the next run writes on over what a kill left"

# The program, started on what a kill left, removes the new file of the write
# cut off and keeps the complete file.
if [ ! -e "$csv.new" ]; then
  # No kill landed in a write: make one that did.
  cp "$csv" "$csv.new"
  head -c 100 "$csv" >>"$csv.new"
fi
kept=$(md5sum <"$csv")
start_app
wait_for "[ ! -e '$csv.new' ]" || fail "the program left 节目单.csv.new in place"
[ "$(md5sum <"$csv")" = "$kept" ] || fail "the program changed 节目单.csv at start-up"
extra=$(ls -A "$work" | grep -vxF -e Vantrel.exe -e digifaw.ttf -e rundown_write_storm.exe \
  -e 节目单.csv -e config.ini || true)
[ -z "$extra" ] || fail "left in the folder after start-up: $extra"
pass "the program removes a cut-off write's new file at start-up, nothing else is left"
