#!/usr/bin/env bash
# The browser view on a device whose clock is 3 s behind the studio PC's
# (Chromium under libfaketime): the offset the page estimates from the time
# probes, its digits equal to the clock window's, and over 60 s the moments
# it turned them at the studio PC's seconds (median within 20 ms).
. "$(dirname "$0")/lib.sh"

port=$(free_port) || fail "no free port"

# The start 45 s ahead: the start row counts down through it and then up, and
# the end row starts counting down, while the page records its seconds.
start=$(date -d '+45 sec' +%Y/%-m/%-d/%-H/%-M/%-S)
make_app_dir "$(studio_config "$start" 1 假 0)
[远程控制]
启用=真
端口=$port"
start_app
wait_shown 参数设置 || fail "no settings window"
wait_for "curl -sf -o /dev/null 'http://127.0.0.1:$port/api/state'" || fail "the port does not answer"
node "$source/tests/e2e/browser_view.js" offset "$port" "$work" || fail "in the browser"
