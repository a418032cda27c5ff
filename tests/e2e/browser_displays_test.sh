#!/usr/bin/env bash
# The displays: three browser views on the running program, one in a Chromium
# whose clock is 3 s behind (libfaketime, as browser_offset_test), with a view
# key set, which every address carries. /api/displays lists the three with
# their offsets (0, 0 and -3000 ms within 20 ms); the /displays page shows
# them, the far one in red; a screenshot of it goes to the build folder.
. "$(dirname "$0")/lib.sh"
trap stop_app EXIT

port=$(free_port) || fail "no free port"
key=d1splay-key
make_app_dir "$(studio_config 2030/5/1/8/30/0 60 假 0)
[远程控制]
启用=真
端口=$port
口令=t0ken
查看口令=$key"
start_app
wait_shown 参数设置 || fail "no settings window"
wait_for "curl -sf -o /dev/null 'http://127.0.0.1:$port/api/state?key=$key'" || fail "the port does not answer"
[ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/")" = 401 ] ||
  fail "the view is served without the key"
mkdir -p "$build/e2e"
node "$source/tests/e2e/browser_displays.js" "$port" "$work" "$build/e2e/displays_page.png" "$key" ||
  fail "in the browser"
