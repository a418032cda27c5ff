#!/usr/bin/env bash
# A chosen monitor that is not connected keeps its number: the settings window
# says it is missing and "保存" stores the number, not 0. The test display has
# one monitor.
. "$(dirname "$0")/lib.sh"

full_config=$(studio_config 2030/5/1/8/30/0 60 假 5)

# --- Monitor 2 of 1.
make_app_dir "${full_config/显示器=1/显示器=2}"
start_app
wait_shown 参数设置 || fail "no settings window"
[ "$(control_extra 参数设置 Monitor items)" = 2 ] || fail "monitor list: $(control_line 参数设置 Monitor)"
[ "$(control_extra 参数设置 Monitor selected)" = 1 ] || fail "monitor 2 not selected: $(control_line 参数设置 Monitor)"
[ "$(control_text 参数设置 Monitor)" = "显示器2（未连接）" ] || fail "monitor shown as $(control_text 参数设置 Monitor)"
[ "$(control_text 参数设置 MonitorList)" = '显示器1:1920*1080\r\n' ] || fail "monitor lines: $(control_text 参数设置 MonitorList)"
pass "monitor 2 of 1 shown as $(control_text 参数设置 Monitor)"

# Saving keeps the number; the clock, with no monitor to size it, stays as it is.
probe settext 参数设置 ProgrammeMinutes 61
probe click 参数设置 SaveButton
wait_for '[ "$(config_value 节目时长)" = 61 ]' || fail "not saved: $(config_text)"
[ "$(config_value 显示器)" = 2 ] || fail "monitor saved as $(config_value 显示器)"
[ "$(config_text)" = "$(studio_config 2030/5/1/8/30/0 61 假 5 | sed 's/显示器=1/显示器=2/')" ] ||
  fail "config.ini: $(config_text)"
[ "$(window_rect Vantrel)" = "0,0,0,0" ] || fail "clock laid out at $(window_rect Vantrel)"
pass "saved with 显示器=2 kept"

# The hidden window still holds monitor 2 as chosen and missing.
[ "$(control_text 参数设置 Monitor)" = "显示器2（未连接）" ] || fail "after the save: $(control_text 参数设置 Monitor)"
probe close Vantrel; probe answer 退出程序 ok; wait_app

# --- 显示器=01 names monitor 1.
make_app_dir "${full_config/显示器=1/显示器=01}"
start_app
wait_shown 参数设置 || fail "no settings window"
[ "$(control_extra 参数设置 Monitor selected)" = 0 ] || fail "01 not matched: $(control_line 参数设置 Monitor)"
[ "$(control_extra 参数设置 Monitor items)" = 1 ] || fail "monitor list: $(control_line 参数设置 Monitor)"
probe click 参数设置 SaveButton
wait_for '[ "$(config_value 显示器)" = 1 ]' || fail "monitor saved as $(config_value 显示器)"
[ "$(window_rect Vantrel)" = "0,0,1920,1080" ] || fail "clock at $(window_rect Vantrel)"
probe close Vantrel; probe answer 退出程序 ok; wait_app
pass "显示器=01 selects monitor 1 and saves as 1"
