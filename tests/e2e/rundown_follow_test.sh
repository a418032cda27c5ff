#!/usr/bin/env bash
# A rundown of three programmes 20 s apart with a wait of 0: the rows follow
# from one to the next without a key, and 开播时间 and 节目时长 in config.ini
# follow each change (so that the file read without the rundown shows the same
# programme).
. "$(dirname "$0")/lib.sh"

# A zone in which the next minute does not cross midnight.
export TZ=UTC
[ "$(date +%H%M)" -ge 2357 ] && export TZ=Asia/Shanghai

# The first programme starts 10 s on (a slow Wine start-up must not pass it).
t0=$(($(date +%s) + 10))
at() { date -d "@$(($1))" +%-H:%M:%S; }
slash() { date -d "@$(($1))" +%Y/%-m/%-d/%-H/%-M/%-S; }
make_app_dir "$(studio_config 2030/1/1/0/0/0 5 假 0)"
printf '开始,时长,节目名称,日期\n%s,0:00:20,第一条,\n%s,0:00:20,"第二条, 带逗号",\n%s,0:00:20,第三条,\n' \
  "$(at t0)" "$(at t0+20)" "$(at t0+40)" | iconv -f UTF-8 -t GBK | sed 's/$/\r/' >"$work/节目单.csv"

start_app
# At once: the first programme, counted down to, in the rows and in config.ini.
wait_for "[ \"\$(config_value 开播时间)\" = '$(slash t0)' ]" ||
  fail "开播时间 is $(config_value 开播时间), expected the first programme's $(slash t0)"
[ "$(config_value 节目时长)" = 1 ] || fail "节目时长 is $(config_value 节目时长), expected 1 (20 s rounded up)"
if (($(date +%s) < t0 - 1)); then
  [ "$(control_text Vantrel StartCaption)" = "开播倒计：" ] || fail "before the first: $(control_text Vantrel StartCaption)"
fi
pass "the first programme on the rows and in config.ini: $(slash t0)"

for n in 1 2; do
  start=$((t0 + 20 * n))
  wait_for "[ \"\$(config_value 开播时间)\" = '$(slash start)' ]" ||
    fail "change $n: 开播时间 is $(config_value 开播时间), expected $(slash start)"
  [ "$(config_value 节目时长)" = 1 ] || fail "change $n: 节目时长 is $(config_value 节目时长)"
  # On air: the start row counts up from the programme's start, the end row down from 20 s.
  wait_for "[ \"\$(control_text Vantrel StartCaption)\" = '开播正计：' ]" ||
    fail "change $n: caption $(control_text Vantrel StartCaption)"
  since=$(control_text Vantrel StartReadout) left=$(control_text Vantrel EndReadout)
  [[ "$since" =~ ^00:00:([01][0-9]|20)$ ]] || fail "change $n: start row $since, expected seconds since $(at start)"
  [[ "$left" =~ ^00:00:([01][0-9]|20)$ ]] || fail "change $n: end row $left, expected the rest of 20 s"
  # The two rows read a moment apart: together they make the programme's 20 s.
  sum=$((10#${since:6} + 10#${left:6}))
  ((sum >= 17 && sum <= 23)) || fail "change $n: start row $since and end row $left do not make 20 s"
  pass "change $n without a key: $(at start) on air (since $since, left $left), config.ini $(slash start)"
done

probe close Vantrel; probe answer 退出程序 ok; wait_app
pass "three programmes followed"
