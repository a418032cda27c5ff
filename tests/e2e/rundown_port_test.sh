#!/usr/bin/env bash
# The rundown over the control port: PUT a rundown as CSV, GET it back, PUT
# that back as JSON and GET it equal; 节目单.csv written beside the exe; the
# state's programme on air and next; a bad line refused with 400 naming it and
# nothing changed on disk; the token needed; an oversized body refused; and
# /api/rundown/next moving the rows on to the next programme as Alt+R does.
. "$(dirname "$0")/lib.sh"

port=$(free_port) || fail "no free port"
token=s3cret
base="http://127.0.0.1:$port"
rundown_file=$work/节目单.csv

reply=$build/e2e/rundown_port_reply.json
status_of() { curl -s -o "$reply" -w '%{http_code}' --max-time 20 "$@"; }
field() { /usr/bin/python3 -c "import json,sys; j=json.load(open(sys.argv[1])); print(($1))" "$reply"; }
file_sum() { if [ -f "$rundown_file" ]; then md5sum <"$rundown_file"; else echo none; fi; }
# The items of the last reply, one line each: start|length|name|days.
items_of() { field "'\n'.join('|'.join((i['start'], i['length'], i['name'], i['days'])) for i in j['items'])"; }

make_app_dir "$(studio_config 2030/5/1/8/30/0 60 假 0)
[远程控制]
启用=真
端口=$port
口令=$token"
start_app
wait_shown 参数设置 || fail "no settings window"
wait_for '[ "$(status_of "$base/api/state")" = 200 ]' || fail "the port does not answer"

# --- Without a rundown: no items, no programme.
[ "$(status_of "$base/api/rundown")" = 200 ] || fail "GET: $(cat "$reply")"
[ "$(field "len(j['items']), j['on_air'], j['next']")" = "(0, None, None)" ] || fail "no rundown: $(cat "$reply")"
status_of "$base/api/state" >/dev/null
[ "$(field "j['programme'], j['next']")" = "(None, None)" ] || fail "programme without a rundown"
[ "$(status_of -I "$base/api/rundown")" = 200 ] || fail "HEAD /api/rundown"
pass "no rundown: no items, no programme"

# --- A rundown as CSV UTF-8 with its mark: the first on air since ten minutes
# (an hour long), the second in two hours, the third on one day years ahead
# (so that, whatever the time of day, the second is next).
on_air_start=$(date -d '-10 min' +%H:%M:%S)
next_start=$(date -d '+2 hours' +%H:%M:00)
csv=$build/e2e/rundown_port.csv
printf '\xEF\xBB\xBF开始,时长,节目名称,日期\r\n%s,60,"新闻, ""特别""",\r\n%s,0:29:30,生活周刊,\r\n6:00,90,早间新闻,2031-01-06\r\n' \
  "$on_air_start" "$next_start" >"$csv"
[ "$(status_of -X PUT -H 'Content-Type: text/csv' --data-binary "@$csv" "$base/api/rundown?token=$token")" = 200 ] ||
  fail "PUT CSV: $(cat "$reply")"
[ "$(field "len(j['items'])")" = 3 ] || fail "PUT CSV answered $(cat "$reply")"
[ "$(field "j['items'][0]['name']")" = '新闻, "特别"' ] || fail "the name with a comma and quotes: $(cat "$reply")"
[ "$(field "j['items'][1]['length']")" = "0:29:30" ] || fail "the length to the second: $(cat "$reply")"
wait_for '[ -f "$rundown_file" ]' || fail "节目单.csv was not written"
[ "$(status_of "$base/api/rundown")" = 200 ] || fail "GET after PUT: $(cat "$reply")"
first=$(items_of)
[ "$(wc -l <<<"$first")" = 3 ] || fail "GET after PUT: $first"
iconv -f GBK -t UTF-8 "$rundown_file" 2>/dev/null | grep -q '生活周刊' ||
  grep -q '生活周刊' "$rundown_file" || fail "节目单.csv does not hold the items: $(od -c "$rundown_file" | head)"
pass "PUT as CSV, GET back, 节目单.csv written"

# --- The same back as JSON: GET gives it equal.
json=$build/e2e/rundown_port.json
/usr/bin/python3 -c "import json,sys; j=json.load(open(sys.argv[1])); json.dump({'items': [{k: i[k] for k in ('start', 'length', 'name', 'days')} for i in j['items']]}, open(sys.argv[2], 'w'), ensure_ascii=False)" "$reply" "$json"
[ "$(status_of -X POST -H 'Content-Type: application/json' --data-binary "@$json" -H "Authorization: Bearer $token" "$base/api/rundown")" = 200 ] ||
  fail "PUT JSON: $(cat "$reply")"
[ "$(status_of "$base/api/rundown")" = 200 ] || fail "GET after JSON: $(cat "$reply")"
[ "$(items_of)" = "$first" ] || fail "GET after the JSON PUT: $(items_of) against $first"
pass "PUT as JSON what GET gave: GET gives it equal"

# --- The clock follows it: the first on air, the second next.
wait_for '[ "$(status_of "$base/api/rundown")" = 200 ] && [ "$(field "j['"'"'on_air'"'"'], j['"'"'next'"'"']")" = "(0, 1)" ]' ||
  fail "on air and next: $(cat "$reply")"
status_of "$base/api/state" >/dev/null
[ "$(field "j['programme']['name']")" = '新闻, "特别"' ] || fail "the state's programme: $(cat "$reply")"
[ "$(field "j['next']['name']")" = '生活周刊' ] || fail "the state's next: $(cat "$reply")"
[ "$(field "j['next']['start'][11:]")" = "$next_start" ] || fail "the next's start: $(cat "$reply")"
pass "the state carries the programme on air and the next"

# --- Refused: a bad line (400 naming it), no token, a wrong one, another
# type, too large. Neither the file nor the rundown changes.
before_file=$(file_sum)
check_refused() {  # expected status, then curl arguments
  local want=$1; shift
  local got; got=$(status_of "$@")
  [ "$got" = "$want" ] || fail "$* gave $got, not $want: $(cat "$reply")"
}
printf '开始,时长,节目名称,日期\r\n12:00,30,午间新闻,\r\n25:00,30,坏的一行,\r\n13:00,30,下午,\r\n' >"$csv"
check_refused 400 -X PUT -H 'Content-Type: text/csv' --data-binary "@$csv" "$base/api/rundown?token=$token"
[ "$(field "j['line']")" = 3 ] || fail "the bad line is not named: $(cat "$reply")"
[ -n "$(field "j['reason']")" ] || fail "no reason: $(cat "$reply")"
field "j['error']" | grep -q 'line 3' || fail "the error does not name the line: $(cat "$reply")"
check_refused 400 -X PUT -H 'Content-Type: application/json' \
  --data-binary '{"items": [{"start": "12:00", "length": 30}, {"start": "12:30", "length": 0}]}' \
  "$base/api/rundown?token=$token"
[ "$(field "j['line']")" = 3 ] || fail "the bad JSON item is not named: $(cat "$reply")"
check_refused 401 -X PUT -H 'Content-Type: text/csv' --data-binary "@$csv" "$base/api/rundown"
check_refused 403 -X PUT -H 'Content-Type: text/csv' --data-binary "@$csv" "$base/api/rundown?token=wrong"
check_refused 415 -X PUT -H 'Content-Type: application/xml' --data-binary '<x/>' "$base/api/rundown?token=$token"
check_refused 405 -X DELETE "$base/api/rundown?token=$token"
big=$build/e2e/rundown_port_big.csv
# 20,000 lines of 40 bytes: beyond the 512 KiB a rundown may take.
awk 'BEGIN { printf "开始,时长,节目名称,日期\r\n"; for (i = 0; i < 20000; i++) printf "12:00,30,aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,\r\n" }' >"$big"
# Refused on its headers, before the body is sent: the client waits for the go-ahead.
check_refused 413 -X PUT -H 'Content-Type: text/csv' -H 'Expect: 100-continue' --data-binary "@$big" \
  "$base/api/rundown?token=$token"
sleep 1
[ "$(file_sum)" = "$before_file" ] || fail "a refused rundown changed 节目单.csv"
[ "$(status_of "$base/api/rundown")" = 200 ] && [ "$(items_of)" = "$first" ] || fail "a refused rundown changed it: $(items_of)"
pass "bad lines (400 with the line), no token, wrong token, another type, too large: nothing changed"

# --- /api/rundown/next as Alt+R: the rows move on to the next programme.
next_iso=$(status_of "$base/api/state" >/dev/null; field "j['next']['start']")
[ "$(status_of -X POST "$base/api/rundown/next?token=$token")" = 200 ] || fail "next: $(cat "$reply")"
wait_for '[ "$(status_of "$base/api/state")" = 200 ] && [ "$(field "j['"'"'start'"'"']")" = "$next_iso" ]' ||
  fail "the rows did not move on to $next_iso: $(cat "$reply")"
pass "/api/rundown/next moves the rows on to the next programme"

stop_app
