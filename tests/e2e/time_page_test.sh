#!/usr/bin/env bash
# With no network at all, the time page asks the NTP servers, gets no answer
# and shows 1970-1-1 0:0:0:0 and 无应答, while the clock keeps counting every
# second; "NTP校时" then changes nothing and says why.
# The program runs in a network namespace of its own with no interfaces, so no
# request leaves this machine.
. "$(dirname "$0")/lib.sh"

unshare -n true 2>/dev/null || fail "cannot make a network namespace (unshare -n)"
make_app_dir "[配置项]
开播时间=2030/5/1/8/30/0
节目时长=60
[显示区域]
显示器=1
文字边距微调=10
数字边距微调=30
字体大小=300"
(cd "$work" && exec unshare -n wine Vantrel.exe) &
app_pid=$!
wait_x_window 参数设置 30 || fail "no settings window"
wait_shown 参数设置 20 || fail "no settings window"
select_page 2

readings=()
for _ in 1 2 3 4 5 6; do
  readings+=("$(control_text Vantrel BeijingReadout)")
  sleep 1
done
distinct=$(printf '%s\n' "${readings[@]}" | sort -u | wc -l)
echo "clock read-outs: ${readings[*]}"
(( distinct >= 5 )) || fail "the clock stalled while the time page queried: ${readings[*]}"
pass "the clock kept counting: $distinct distinct read-outs in 6 s"

wait_for '[ "$(control_text 参数设置 BeijingTime)" = "1970-1-1 0:0:0:0" ]' \
  || fail "Beijing time shows $(control_text 参数设置 BeijingTime)"
[ "$(control_text 参数设置 ClockOffsetLabel)" = 无应答 ] \
  || fail "offset line shows $(control_text 参数设置 ClockOffsetLabel)"
local_text=$(control_text 参数设置 LocalTime)
[[ "$local_text" == "$(date '+%Y年%-m月%-d日')"* ]] || fail "local time shows $local_text"
pass "no answer: 1970-1-1 0:0:0:0, 无应答; local time $local_text"

click_control 参数设置 SyncButton
if ! probe wait 'NTP校时' 20; then
  screenshot "$work/no_message.png"
  probe dump 参数设置 >&2 || true
  fail "no message after NTP校时 without an answer (screen: $work/no_message.png)"
fi
pass "NTP校时 without an answer tells the operator"
probe answer 'NTP校时' ok
probe close Vantrel; probe answer 退出程序 ok; wait_app 20
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
