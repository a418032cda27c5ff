#!/usr/bin/env bash
# The cues of the clock's rows on screen, read from the pixels of each read-out every 70 ms: with
# a one-minute programme and 结束预警秒数 40, 结束危险秒数 20, 闪烁秒数 10 and 超时显示 on, the end
# row is green, then amber from 40 s left, red from 20 s, blinks in the last 10 s (bright in the
# first half of each second, a third as bright in the second) and counts "+00:00:05" in red five
# seconds after the end; the start row blinks the same way in the 10 s before the start, bright
# whenever its digits change. The control port's state names the same cues meanwhile. Without the
# keys the same part of the minute looks as always.
. "$(dirname "$0")/lib.sh"

slash_form() { date -d "@$1" '+%Y/%-m/%-d/%-H/%-M/%-S'; }

# Samples of control $1 for $2 seconds into file $3.
sample_colours() { probe colours Vantrel "$1" "$2" 70 | tr -d '\r' >"$work/$3"; }

# Checks the samples in file $1 against the rule $2 (an awk expression giving the expected colour
# from `left`, the whole seconds to the moment $3, and `ms`, the place in the second), away from
# the moments where the colour turns (the second and its middle), where the screen may lag.
# Prints the number of samples checked in each expected colour.
check_colours() {
  local file=$1 rule=$2 moment=$3
  awk -v moment="$moment" '
    function near(colour, want,   a, b) {
      if (colour == "none") return 0
      split(colour, a, ","); split(want, b, ",")
      return (a[1] - b[1])^2 < 100 && (a[2] - b[2])^2 < 100 && (a[3] - b[3])^2 < 100
    }
    {
      t = $1; colour = $NF; text = $2
      sec = int(t / 1000); ms = t % 1000; left = moment - sec
      if (ms < 120 || (ms >= 430 && ms < 620) || ms >= 960) next
      want = '"$rule"'
      if (!near(colour, want)) { printf "at %d s left, %d ms: %s in %s, expected %s\n", left, ms, text, colour, want; bad++ }
      seen[want]++
    }
    END {
      for (w in seen) printf "%s:%d ", w, seen[w]
      printf "\n"
      exit bad > 0
    }' "$file"
}

# With the keys: the start 22 s ahead, the end a minute later.
start_at=$(( $(date +%s) + 22 ))
end_at=$(( start_at + 60 ))
port=$(free_port) || fail "no free port"
make_app_dir "$(studio_config "$(slash_form $start_at)" 1 假 0)
[提醒]
结束预警秒数=40
结束危险秒数=20
闪烁秒数=10
超时显示=真
[远程控制]
启用=真
端口=$port
口令=t"
start_app
# The window exists before its first paint: sampling starts once the row is drawn.
wait_for "probe colours Vantrel StartReadout 0.01 10 | grep -qv ' none'" || fail "the start row is never drawn"
left=$(( start_at + 2 - $(date +%s) ))
(( left >= 13 )) || fail "the program took too long to start"
sample_colours StartReadout "$left" start.txt
result=$(check_colours "$work/start.txt" \
  '(left >= 1 && left <= 10 && ms >= 500) ? "85,0,0" : "255,0,0"' "$start_at") \
  || fail "start row: $result"
echo "start row: $result"
grep -q '^85,0,0:[0-9]' <<<"$(tr ' ' '\n' <<<"$result")" || fail "the start row never dimmed: $result"
pass "start row blinks in the last 10 s, bright in the first half of each second"

# The state, four times a second while the end row is sampled (at most 80 s).
(
  until_s=$((SECONDS + 80))
  while ((SECONDS < until_s)); do
    curl -s --max-time 2 "http://127.0.0.1:$port/api/state" && echo
    sleep 0.25
  done
) >"$work/states.txt" &
poller=$!
sample_colours EndReadout $(( end_at + 7 - $(date +%s) )) end.txt
kill "$poller" 2>/dev/null || true
wait "$poller" 2>/dev/null || true
rule='left > 40 ? "0,255,0" : left > 20 ? "255,176,0" : (left >= 1 && left <= 10 && ms >= 500) ? "85,0,0" : "255,0,0"'
result=$(check_colours "$work/end.txt" "$rule" "$end_at") || fail "end row: $result"
echo "end row: $result"
for colour in 0,255,0 255,176,0 255,0,0 85,0,0; do
  [[ " $result" == *" $colour:"* ]] || fail "the end row never showed $colour: $result"
done
over=$(awk -v e="$end_at" 'int($1 / 1000) == e + 5 && $1 % 1000 >= 200 { print $2, $3; exit }' "$work/end.txt")
[ "$over" = "+00:00:05 255,0,0" ] || fail "five seconds after the end the end row shows $over"
pass "end row: green, amber from 40 s, red from 20 s, blinking in the last 10 s, then $over"

# The state's cues, away from the turn of the second (the snapshot follows the tick).
result=$(/usr/bin/python3 - "$work/states.txt" <<'PY'
import json, sys
seen, bad = {}, []
for line in open(sys.argv[1]):
    try:
        j = json.loads(line)
    except ValueError:
        continue
    if int(j["local_time"][-3:]) < 200:
        continue
    left = j["seconds_to_end"]
    want = (("normal", "#00ff00", False) if left > 40 else
            ("warning", "#ffb000", False) if left > 20 else
            ("blink", "#ff0000", True) if 1 <= left <= 10 else
            ("danger", "#ff0000", False) if left >= 0 else
            ("overtime", "#ff0000", False))
    end = j["cues"]["end"]
    got = (end["phase"], end["colour"], end["blink"])
    if got != want:
        bad.append("%d s left: %s, expected %s" % (left, got, want))
    if want[0] == "overtime" and j["readouts"]["end"] != "+%s" % "00:00:%02d" % -left:
        bad.append("%d s left: end read-out %s" % (left, j["readouts"]["end"]))
    if j["cues"]["start"]["phase"] != "normal":
        bad.append("%d s left: start row %s" % (left, j["cues"]["start"]))
    seen[want[0]] = seen.get(want[0], 0) + 1
print(" ".join("%s:%d" % kv for kv in sorted(seen.items())))
if bad or len(seen) != 5:
    print("\n".join(bad[:10]))
    sys.exit(1)
PY
) || fail "the state's cues: $result"
pass "the state names the same cues: $result"
probe close Vantrel
probe answer 退出程序 ok || fail "no exit confirmation"
wait_app
timeout 10 wineserver -w 2>/dev/null || true

# Without the keys: the last 20 s of a programme and the seconds after its end, as always.
end_at=$(( $(date +%s) + 25 ))
make_app_dir "$(studio_config "$(slash_form $((end_at - 60)))" 1 假 0)"
start_app
sample_colours EndReadout $(( end_at + 6 - $(date +%s) )) plain.txt
result=$(check_colours "$work/plain.txt" '"0,255,0"' "$end_at") || fail "end row without the keys: $result"
grep -q ' +' "$work/plain.txt" && fail "the end row counted past the end without 超时显示"
awk -v e="$end_at" 'int($1 / 1000) > e && $2 != "00:00:00" { exit 1 }' "$work/plain.txt" \
  || fail "the end row did not rest at 00:00:00 after the end"
pass "without the keys the end row stays green through its last seconds and rests at 00:00:00"
probe close Vantrel
probe answer 退出程序 ok || fail "no exit confirmation"
wait_app
