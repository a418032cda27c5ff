#!/usr/bin/env bash
# The browser view turns its cue colours with its digits: in headless Chromium,
# the end row into its warning, danger and blink seconds, out of the blink at
# the end second, into overtime, and the start row into its blink, each change
# made in the same turn as the digits of its second, not when the push for
# that second comes. Two runs of the program: red wins over overtime's entry.
. "$(dirname "$0")/lib.sh"

port=$(free_port) || fail "no free port"
# The start a day away; the page moves it through the control port.
far=$(date -d '+1 day' +%Y/%-m/%-d/%-H/%-M/%-S)

# Each segment with its reminder settings (browser_view.js knows what each must show).
declare -A settings=(
  [danger]="结束预警秒数=8 结束危险秒数=4 闪烁秒数=2"
  [overtime]="结束预警秒数=3 闪烁秒数=2 超时显示=真"
)
for segment in danger overtime; do
  make_app_dir "$(studio_config "$far" 1 假 0)
[远程控制]
启用=真
端口=$port
口令=s3cret
[提醒]
$(tr ' ' '\n' <<<"${settings[$segment]}")"
  start_app
  wait_for "curl -sf -o /dev/null 'http://127.0.0.1:$port/api/state'" || fail "the port does not answer"
  node "$source/tests/e2e/browser_view.js" cues "$port" "$work" "$segment" </dev/null ||
    fail "in the browser ($segment)"
  stop_app
done
