#!/usr/bin/env bash
# The "联动" page and the view key on "远程控制": OSC in's port and senders and
# the event targets live on the eighth tab; what "保存" cannot use (an OSC
# port out of range, a sender that is no address, a view key an address cannot
# carry) is refused on its page with nothing written; what it can use is
# written to section 远程控制, an OSC port left empty as an empty key.
. "$(dirname "$0")/lib.sh"

shown() { [ "$(cut -d'|' -f6 <<<"$(control_line 参数设置 "$1")")" = 1 ]; }
# "保存" refused with a message holding $2, after $1 was typed into a field;
# the page of that field shown, the file as it was.
refused() {
  local before
  before=$(md5sum <"$work/config.ini")
  probe click 参数设置 SaveButton
  wait_for "probe dump 无法保存 2>/dev/null | grep -qF '$2'" ||
    fail "no message holding '$2': $(probe dump 无法保存 2>&1)"
  probe answer 无法保存 ok || fail "the message could not be answered"
  [ "$(md5sum <"$work/config.ini")" = "$before" ] || fail "a refused save wrote config.ini"
  [ "$(window_visible 参数设置)" = 1 ] || fail "the settings window hid after a refused save"
  wait_for "shown $1" || fail "the page of $1 is not shown after the refusal"
}
trap stop_app EXIT

make_app_dir "$(studio_config 2030/5/1/8/30/0 60 假 0)"
start_app
wait_shown 参数设置 || fail "no settings window"
select_page 7
shown OscPortEdit || fail "no OSC port at the eighth tab"
shown EventOscEdit && shown EventHttpEdit || fail "the event targets are not on the eighth tab"
shown RemoteTokenEdit && fail "the 远程控制 page shows on the eighth tab"
[ "$(control_text 参数设置 OscPortEdit)" = "" ] || fail "an OSC port without the key: $(control_text 参数设置 OscPortEdit)"
mkdir -p "$(dirname "$build")/screenshots"
IFS=, read -r sx sy sw sh <<<"$(window_rect 参数设置)"
screenshot "$work/screen.png"
convert "$work/screen.png" -crop "${sw}x${sh}+${sx}+${sy}" +repage "$(dirname "$build")/screenshots/link_page.png"
select_page 4
shown ViewKeyEdit || fail "no view key on the 远程控制 page"
shown OscPortEdit && fail "the OSC port shows on the 远程控制 page"
pass "联动 is the eighth tab, with OSC in and events out; the view key is on 远程控制"

# Refusals, each on its own page; the field put right before the next.
select_page 0
probe settext 参数设置 OscPortEdit 0
refused OscPortEdit 'OSC端口“0”无法使用'
probe settext 参数设置 OscPortEdit 70000
refused OscPortEdit 'OSC端口“70000”无法使用'
probe settext 参数设置 OscPortEdit ""
select_page 0
probe settext 参数设置 OscSourcesEdit "192.168.1.0/24 studio-pc"
refused OscSourcesEdit 'OSC来源“studio-pc”无法识别'
probe settext 参数设置 OscSourcesEdit ""
select_page 0
probe settext 参数设置 ViewKeyEdit "a key"
refused ViewKeyEdit '查看口令只能由英文字母、数字和'
probe settext 参数设置 ViewKeyEdit ""
config_text | grep -q '远程控制' && fail "refusals wrote: $(config_text)"
pass "an OSC port of 0 or 70000, a sender that is no address, a view key with a space: refused"

# Usable values written; new view keys are 32 hex digits, new at each press.
probe click 参数设置 NewViewKeyButton
one=$(control_text 参数设置 ViewKeyEdit)
probe click 参数设置 NewViewKeyButton
key=$(control_text 参数设置 ViewKeyEdit)
[[ "$one" =~ ^[0-9a-f]{32}$ && "$key" =~ ^[0-9a-f]{32}$ && "$one" != "$key" ]] || fail "view keys '$one', '$key'"
[ -z "$(control_text 参数设置 RemoteTokenEdit)" ] || fail "the view key's button set the token"
port=$(free_port) || fail "no free port"
probe settext 参数设置 OscPortEdit " $port "
probe settext 参数设置 OscSourcesEdit "192.168.1.0/24，10.0.0.5"
save_settings
wait_for '[ "$(config_value OSC端口)" = "$port" ]' || fail "OSC端口 saved as '$(config_value OSC端口)'"
[ "$(config_value OSC来源)" = "192.168.1.0/24，10.0.0.5" ] || fail "OSC来源 saved as '$(config_value OSC来源)'"
[ "$(config_value 查看口令)" = "$key" ] || fail "查看口令 saved as '$(config_value 查看口令)'"
config_text | grep -qE '^(启用|端口|口令)=' && fail "keys not changed were written: $(config_text)"
pass "saved: OSC端口=$port, OSC来源 and 查看口令 as typed, nothing else of the section"

# What was saved comes back; OSC in switched off again leaves the key empty.
show_settings
[ "$(control_text 参数设置 OscPortEdit)" = "$port" ] || fail "the page shows '$(control_text 参数设置 OscPortEdit)'"
probe settext 参数设置 OscPortEdit ""
save_settings
wait_for "config_text | grep -qx 'OSC端口='" || fail "OSC端口 not emptied: $(config_text)"
[ "$(config_value OSC来源)" = "192.168.1.0/24，10.0.0.5" ] || fail "OSC来源 lost: $(config_text)"
pass "OSC in off again: OSC端口 empty, the senders kept"

probe close Vantrel
probe answer 退出程序 ok || fail "no exit confirmation"
wait_app
