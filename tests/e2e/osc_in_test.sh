#!/usr/bin/env bash
# OSC in: each change sent as OSC (start, length, next day, automatic move,
# the clock shown and hidden) leaves config.ini byte for byte as the same
# change over the HTTP port does; a save that changes OSC端口 moves the
# receiver; an OSC来源 that cannot be read keeps it off and the page names the
# entry; 10,000 fuzzed packets change nothing and the clock turns on; a sender
# outside OSC来源 (from a network namespace of the test's own, over a veth
# pair) changes nothing and is counted on the page.
. "$(dirname "$0")/lib.sh"

send_osc() { NODE_PATH=$source/tests/osc/node_modules node "$source/tests/e2e/osc_send.js" "$@"; }
# A port free for both TCP and UDP on 127.0.0.1, none of those given.
free_udp_port() {
  local candidate
  for _ in $(seq 20); do
    candidate=$(free_port "$@") || return 1
    ss -lun | awk '{ print $4 }' | grep -q ":$candidate\$" && continue
    echo "$candidate"
    return 0
  done
  return 1
}
udp_listening() { ss -lun | awk '{ print $4 }' | grep -q ":$1\$"; }

port=$(free_port) || fail "no free port"
osc_port=$(free_udp_port "$port") || fail "no free UDP port"
token=0sc1n
base="http://127.0.0.1:$port"
config="$(studio_config 2030/5/1/8/30/0 60 假 0)
[远程控制]
启用=真
端口=$port
口令=$token
OSC端口=$osc_port"
status_line() { control_text 参数设置 OscStatusText; }
config_bytes() { md5sum <"$work/config.ini"; }
snapshot() { echo "$build/e2e/osc_in_$1.ini"; }
show_diff() { diff <(iconv -f GBK -t UTF-8 "$work/config.ini") <(iconv -f GBK -t UTF-8 "$1") || true; }

# The changes, in order: a name, the HTTP route, the OSC message.
changes=(
  "start|start?at=2030-05-01T20:15:00|/vantrel/start s:2030-05-01T20:15:00"
  "length|length?minutes=90|/vantrel/length i:90"
  "next-day|start/next-day|/vantrel/start/next-day"
  "autoreset|autoreset?on=1&wait=30|/vantrel/autoreset i:1 i:30"
  "autoreset-off|autoreset?on=0|/vantrel/autoreset F"
)

# --- What the HTTP port makes of each change.
make_app_dir "$config"
start_app
wait_shown 参数设置 || fail "no settings window"
wait_for '[ "$(curl -s -o /dev/null -w "%{http_code}" --max-time 5 "$base/api/state")" = 200 ]' ||
  fail "the port does not answer"
for change in "${changes[@]}"; do
  IFS='|' read -r name route _ <<<"$change"
  before=$(config_bytes)
  sep='?'; [[ $route == *'?'* ]] && sep='&'
  [ "$(curl -s -o /dev/null -w '%{http_code}' --max-time 10 "$base/api/$route${sep}token=$token")" = 200 ] ||
    fail "HTTP $route refused"
  wait_for '[ "$(config_bytes)" != "$before" ]' || fail "HTTP $route did not change config.ini"
  cp "$work/config.ini" "$(snapshot "$name")"
done
stop_app
pass "the HTTP port's config.ini after each change"

# --- The same changes as OSC, with the same file.
make_app_dir "$config"
start_app
wait_shown 参数设置 || fail "no settings window"
wait_for '[ "$(status_line)" = "OSC已开启：UDP 127.0.0.1:$osc_port" ]' ||
  fail "the page says '$(status_line)'"
for change in "${changes[@]}"; do
  IFS='|' read -r name _ message <<<"$change"
  # shellcheck disable=SC2086
  send_osc message 127.0.0.1 "$osc_port" $message || fail "could not send $message"
  wait_for 'cmp -s "$work/config.ini" "$(snapshot "$name")"' ||
    fail "after OSC $message config.ini differs from HTTP's: $(show_diff "$(snapshot "$name")")"
done
pass "start, length, next day, automatic move on and off: config.ini byte-equal to HTTP's"
# The clock hidden and shown writes nothing.
before=$(config_bytes)
send_osc message 127.0.0.1 "$osc_port" /vantrel/clock/toggle
wait_for '[ "$(window_visible Vantrel)" = 0 ]' || fail "OSC toggle did not hide the clock"
send_osc message 127.0.0.1 "$osc_port" /vantrel/clock/toggle i:1
wait_for '[ "$(window_visible Vantrel)" = 1 ]' || fail "OSC toggle did not show the clock again"
# A button's release toggles nothing.
send_osc message 127.0.0.1 "$osc_port" /vantrel/clock/toggle i:0
send_osc message 127.0.0.1 "$osc_port" /vantrel/clock/hide
wait_for '[ "$(window_visible Vantrel)" = 0 ]' || fail "OSC hide did not hide the clock"
send_osc message 127.0.0.1 "$osc_port" /vantrel/clock/show
wait_for '[ "$(window_visible Vantrel)" = 1 ]' || fail "OSC show did not show the clock"
[ "$(config_bytes)" = "$before" ] || fail "showing and hiding the clock wrote config.ini"
pass "clock toggle, hide, show by OSC; a release does nothing; config.ini untouched"

# A save with another OSC端口 moves the receiver there.
new_port=$(free_udp_port "$port" "$osc_port") || fail "no free UDP port"
probe settext 参数设置 OscPortEdit "$new_port"
probe click 参数设置 SaveButton
wait_for '[ "$(status_line)" = "OSC已开启：UDP 127.0.0.1:$new_port" ]' ||
  fail "after the save the page says '$(status_line)'"
wait_for '[ "$(config_value OSC端口)" = "$new_port" ]' || fail "OSC端口 saved as $(config_value OSC端口)"
wait_for "! udp_listening $osc_port" || fail "the old port $osc_port still listens"
udp_listening "$new_port" || fail "nothing listens on $new_port"
send_osc message 127.0.0.1 "$new_port" /vantrel/length i:45
wait_for '[ "$(config_value 节目时长)" = 45 ]' || fail "a change to the new port: $(config_value 节目时长)"
pass "a save with another OSC端口 moves the receiver from $osc_port to $new_port"
probe close Vantrel
probe answer 退出程序 ok || fail "no exit confirmation"
wait_app
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
! udp_listening "$new_port" || fail "the OSC port is open after the exit"
pass "the OSC port closes with the program"

# --- An OSC来源 that cannot be read: OSC stays off and the page says which
# entry; emptied on the page and saved, OSC opens, on every interface with
# 局域网 (and without 启用: the control port stays off).
make_app_dir "$(studio_config 2030/5/1/8/30/0 60 假 0)
[远程控制]
局域网=真
OSC端口=$osc_port
OSC来源=10.0.0.5 desk-one"
start_app
wait_shown 参数设置 || fail "no settings window"
wait_for '[ "$(status_line)" = "OSC未开启：OSC来源“desk-one”无法识别，请改正后保存。" ]' ||
  fail "with a bad OSC来源 the page says '$(status_line)'"
! udp_listening "$osc_port" || fail "OSC listens with a bad OSC来源"
probe settext 参数设置 OscSourcesEdit ""
probe click 参数设置 SaveButton
wait_for '[ "$(status_line)" = "OSC已开启：UDP 0.0.0.0:$osc_port（所有网络接口）" ]' ||
  fail "after emptying OSC来源 the page says '$(status_line)'"
wait_for 'config_text | grep -qx "OSC来源="' || fail "OSC来源 not saved empty: $(config_text)"
pass "a bad OSC来源 keeps OSC off and is named; emptied and saved, OSC opens on every interface"

# --- 10,000 fuzzed packets: nothing changes, the clock turns.
before=$(config_text)
kinds=$(send_osc fuzz 127.0.0.1 "$osc_port" 10000) || fail "the fuzzer failed"
# Then one change: once it is carried out, every packet that arrived before it
# has been dealt with. (Sent again until it is: a datagram may be lost.)
wait_for 'send_osc message 127.0.0.1 "$osc_port" /vantrel/length i:61 && [ "$(config_value 节目时长)" = 61 ]' ||
  fail "the change after the fuzz was not carried out"
[ "$(config_text)" = "$(sed 's/^节目时长=60$/节目时长=61/' <<<"$before")" ] ||
  fail "fuzzed packets changed config.ini: $(diff <(echo "$before") <(config_text))"
[ "$(window_visible Vantrel)" = 1 ] || fail "fuzzed packets hid the clock"
kill -0 "$app_pid" || fail "the program ended"
shown=$(control_text Vantrel BeijingReadout)
wait_text_changes Vantrel BeijingReadout "$shown" || fail "the clock stopped after the fuzz"
# The page counts them (it looks once a second).
wait_for '[[ "$(status_line)" == *"无效数据包 "[0-9]* ]]' || fail "no bad packets counted: '$(status_line)'"
pass "10,000 fuzzed packets $kinds: nothing changed, the clock turns; the page: $(status_line)"

# --- A sender outside OSC来源: from a namespace over a veth pair.
ns=vantrel-osc-$$
veth=vosc$$
if ! ip netns add "$ns" 2>/dev/null; then
  echo "skipped: cannot make a network namespace (not root?): the sender outside OSC来源 is not tried"
else
  cleanup_ns() {
    ip link del "${veth}a" 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
  }
  trap 'cleanup_ns; stop_app' EXIT
  ip link add "${veth}a" type veth peer name "${veth}b"
  ip link set "${veth}b" netns "$ns"
  ip addr add 10.231.0.1/30 dev "${veth}a"
  ip link set "${veth}a" up
  ip netns exec "$ns" ip addr add 10.231.0.2/30 dev "${veth}b"
  ip netns exec "$ns" ip link set "${veth}b" up
  ip netns exec "$ns" ip link set lo up
  # Both ends up: the pair carries. (Its count on the page shows the datagram arrived.)
  wait_for "ip netns exec '$ns' ip -br link show '${veth}b' | grep -qw UP" || fail "the veth pair is not up"
  before=$(config_bytes)
  ip netns exec "$ns" env NODE_PATH="$source/tests/osc/node_modules" \
    node "$source/tests/e2e/osc_send.js" message 10.231.0.1 "$osc_port" /vantrel/length i:5 ||
    fail "could not send from the namespace"
  wait_for '[[ "$(status_line)" == *"非允许来源 1"* ]]' || fail "the sender was not counted: '$(status_line)'"
  [ "$(config_bytes)" = "$before" ] || fail "a sender outside OSC来源 changed config.ini: $(config_text)"
  cleanup_ns
  pass "a sender outside OSC来源 changed nothing and was counted: $(status_line)"
fi

# The receiver still takes what this PC sends.
send_osc message 127.0.0.1 "$osc_port" /vantrel/length i:77
wait_for '[ "$(config_value 节目时长)" = 77 ]' || fail "after it all a change from loopback: $(config_value 节目时长)"
pass "after it all, a change from this PC is carried out"
