#!/usr/bin/env bash
# With a config.ini for monitor 1, the clock covers the 1920 x 1080 screen,
# its labels sit where the layout puts them, and the read-outs count: the
# start caption turns from counting down to counting up when the start passes.
. "$(dirname "$0")/lib.sh"

# A start 20 seconds ahead (a slow Wine start-up must not pass it), a
# one-minute programme.
start=$(date -d '+20 seconds' '+%Y/%-m/%-d/%-H/%-M/%-S')
make_app_dir "$(studio_config "$start" 1 假 0)"
start_app
wait_shown 参数设置 || fail "no settings window"

[ "$(window_rect Vantrel)" = "0,0,1920,1080" ] || fail "window at $(window_rect Vantrel)"
pass "window 1920 x 1080 at 0, 0"
for expected in "BeijingCaption 384,216,960,216" "StartCaption 384,432,960,216" "EndCaption 384,648,960,216" \
                "BeijingReadout 960,216,960,216" "StartReadout 960,432,960,216" "EndReadout 960,648,960,216"; do
  set -- $expected
  [ "$(control_rect Vantrel "$1")" = "$2" ] || fail "$1 at $(control_rect Vantrel "$1"), expected $2"
done
pass "labels at their layout places"

[ "$(control_text Vantrel StartCaption)" = "开播倒计：" ] || fail "caption before the start: $(control_text Vantrel StartCaption)"
before=$(control_text Vantrel StartReadout)
[[ "$before" =~ ^00:00:([01][0-9]|20)$ ]] || fail "start read-out before the start: $before"
pass "before the start: 开播倒计： $before"

now1=$(control_text Vantrel BeijingReadout)
# Until the start (about 20 s away), looking a few times a second whatever the probe takes.
deadline=$((SECONDS + 45))
while [ "$SECONDS" -lt "$deadline" ]; do
  [ "$(control_text Vantrel StartCaption)" = "开播正计：" ] && break
  sleep 0.1
done
sleep 1
now2=$(control_text Vantrel BeijingReadout)
[ "$now1" != "$now2" ] || fail "the current time does not move ($now1)"
[ "$now2" = "$(date '+%H:%M:%S')" ] || [ "$now2" = "$(date -d '-1 second' '+%H:%M:%S')" ] \
  || fail "current time $now2 is not the PC clock's $(date '+%H:%M:%S')"
pass "current time counts: $now1 -> $now2"

[ "$(control_text Vantrel StartCaption)" = "开播正计：" ] || fail "caption after the start: $(control_text Vantrel StartCaption)"
after=$(control_text Vantrel StartReadout)
[[ "$after" =~ ^00:00:0[0-9]$ ]] || fail "start read-out after the start: $after"
end=$(control_text Vantrel EndReadout)
[[ "$end" =~ ^00:00:5[0-9]$ ]] || fail "end read-out: $end"
# Time since the start and time to the end add up to the programme's minute.
sum=$((10#${after##*:} + 10#${end##*:}))
(( sum >= 59 && sum <= 61 )) || fail "since the start $after and to the end $end do not make a minute"
pass "after the start: 开播正计： $after, end in $end"

screenshot "$work/shot.png"
green=$(count_colour "$work/shot.png" "960x216+960+216" "0,255,0")
red=$(count_colour "$work/shot.png" "960x216+960+432" "255,0,0")
(( green > 2000 && red > 2000 )) || fail "read-outs not drawn (green $green, red $red)"
pass "read-outs drawn"
