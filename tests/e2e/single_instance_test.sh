#!/usr/bin/env bash
# Only one copy runs: a second Vantrel.exe from the same folder shows the
# notice, brings the running copy's clock window forward and ends with exit
# code 0, leaving the first copy as it was. A copy under another file name is
# refused too; its search looks for its own name, so it brings nothing forward.
. "$(dirname "$0")/lib.sh"

make_app_dir "[配置项]
开播时间=2030/5/1/8/30/0
节目时长=60"
start_app
wait_shown 参数设置 || fail "no settings window"

first_line() { probe dump "$1" | head -1 | cut -d'|' -f2-5; }
clock_before=$(first_line Vantrel)
settings_before=$(first_line 参数设置)
config_before=$(md5sum <"$work/config.ini")
files_before=$(ls "$work")

# The settings window is the running copy's active window until a second copy
# brings the clock forward.
activate_settings() {
  activate_window 参数设置
  wait_for '[ "$(probe active Vantrel)" = 参数设置 ]'  || fail "the settings window could not be activated"
}

# Starts $1 (a path inside $work) as a second copy, checks and dismisses its
# notice and waits for it; sets $second_exit.
second_exit=""
run_second_copy() {
  local exe=$1 pid notice icon text
  (cd "$(dirname "$work/$exe")" && exec wine "$(basename "$exe")") &
  pid=$!
  probe wait 友情提醒: 15 || fail "$exe: no notice"
  notice=$(probe dump 友情提醒:)
  grep -q '^control||Static|请勿重复运行程序。|' <<<"$notice" || fail "$exe: notice text: $notice"
  [ "$(grep -c '^control||Button|' <<<"$notice")" = 1 ] || fail "$exe: not a single button"
  # The information icon pushes the text to the right of the icon's place.
  icon=$(grep '^control||Static||' <<<"$notice" | head -1 | cut -d'|' -f5)
  text=$(grep '^control||Static|请勿' <<<"$notice" | cut -d'|' -f5)
  (( ${text%%,*} >= ${icon%%,*} + $(cut -d, -f3 <<<"$icon") )) || fail "$exe: no icon beside the text: $notice"
  kill -0 "$app_pid" || fail "the first copy ended"
  probe answer 友情提醒: ok || fail "$exe: could not answer the notice"
  for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "$exe: the second copy did not end"
  second_exit=0
  wait "$pid" || second_exit=$?
  sleep 0.5
}

expect_first_unchanged() {
  kill -0 "$app_pid" || fail "$1: the first copy ended"
  [ "$(first_line Vantrel)" = "$clock_before" ] || fail "$1: clock window now $(first_line Vantrel), was $clock_before"
  [ "$(first_line 参数设置)" = "$settings_before" ] || fail "$1: settings window now $(first_line 参数设置)"
  [ "$(md5sum <"$work/config.ini")" = "$config_before" ] || fail "$1: config.ini changed"
}

# --- The same program again.
activate_settings
run_second_copy Vantrel.exe
[ "$second_exit" = 0 ] || fail "second copy: exit code $second_exit"
[ "$(probe active Vantrel)" = Vantrel ] || fail "clock not brought forward: active is '$(probe active Vantrel)'"
expect_first_unchanged "second copy"
[ "$(ls "$work")" = "$files_before" ] || fail "second copy left files: $(ls "$work")"
pass "second copy: notice, exit code 0, clock brought forward, first copy unchanged"

# --- The same file name in other letters' case, from another folder.
mkdir -p "$work/upper"
cp "$work/Vantrel.exe" "$work/upper/VANTREL.EXE"
activate_settings
run_second_copy upper/VANTREL.EXE
[ "$second_exit" = 0 ] || fail "VANTREL.EXE: exit code $second_exit"
[ "$(probe active Vantrel)" = Vantrel ] || fail "VANTREL.EXE did not bring the clock forward"
expect_first_unchanged "VANTREL.EXE"
[ "$(ls "$work/upper")" = VANTREL.EXE ] || fail "VANTREL.EXE wrote files: $(ls "$work/upper")"
pass "VANTREL.EXE: refused, finds Vantrel.exe's clock whatever the letter case"

# --- A renamed copy beside the first.
cp "$work/Vantrel.exe" "$work/Other.exe"
activate_settings
run_second_copy Other.exe
[ "$second_exit" = 0 ] || fail "Other.exe: exit code $second_exit"
[ "$(probe active Vantrel)" = 参数设置 ] || fail "Other.exe changed the active window: $(probe active Vantrel)"
expect_first_unchanged "Other.exe"
pass "Other.exe: refused with exit code 0, nothing brought forward"

# The first copy still works: it quits on request with exit code 0.
probe close Vantrel
probe answer 退出程序 ok || fail "no exit confirmation"
wait_app
[ "$exit_code" = 0 ] || fail "first copy: exit code $exit_code"
pass "first copy ends normally"

# --- With no copy running, the marker is gone and a new copy starts.
start_app
probe wait 参数设置 10 || fail "no settings window after the first copy ended"
probe close Vantrel
probe answer 退出程序 ok || fail "no exit confirmation"
wait_app
pass "a new copy starts once the first has ended"
