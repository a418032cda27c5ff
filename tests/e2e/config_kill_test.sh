#!/usr/bin/env bash
# The program killed at random moments while storms of Alt+R and "保存" write
# config.ini: after every kill config.ini is there and is a whole file, the
# old one or a newer one; nothing but it is left in the folder, except
# possibly config.ini.new, which the next start does not read.
. "$(dirname "$0")/lib.sh"

trials=${CONFIG_KILL_TRIALS:-30}
storm_flag=$build/e2e/$test_name.storm
make_app_dir "$(studio_config 2030/5/1/8/30/0 60 假 0)"

# Checks that config.ini holds every key, with the values the storm keeps and
# a start that is a real date; sets $start_text and $start_seconds (since 1970).
start_text="" start_seconds=""
check_config() {
  local when y mo d h mi s
  [ -f "$work/config.ini" ] || fail "$1: no config.ini"
  start_text=$(config_value 开播时间)
  [[ "$start_text" =~ ^([0-9]{4})/([0-9]{1,2})/([0-9]{1,2})/([0-9]{1,2})/([0-9]{1,2})/([0-9]{1,2})$ ]] ||
    fail "$1: start '$start_text' in: $(config_text)"
  y=${BASH_REMATCH[1]} mo=${BASH_REMATCH[2]} d=${BASH_REMATCH[3]}
  h=${BASH_REMATCH[4]} mi=${BASH_REMATCH[5]} s=${BASH_REMATCH[6]}
  when=$(date -d "$y-$mo-$d $h:$mi:$s" +%s 2>/dev/null) || fail "$1: start '$start_text' is no date"
  # The date must read back as written (no 2030/2/31).
  [ "$(date -d "@$when" +%Y/%-m/%-d/%-H/%-M/%-S)" = "$start_text" ] || fail "$1: start '$start_text' is no date"
  [ "$(config_text)" = "$(studio_config "$start_text" 60 假 0)" ] || fail "$1: config.ini is not whole: $(config_text)"
  start_seconds=$when
}

# Alt+R over and over, "保存" clicked and Alt+S to show the window again,
# until the flag goes. All on the X side: no Wine process of the storm's own
# is left to finish or to reach the next trial.
save_x="" save_y=""
storm() {
  while [ -e "$storm_flag" ]; do
    xdotool key --delay 15 alt+r alt+r alt+r alt+r alt+r
    xdotool mousemove "$save_x" "$save_y" click 1 mousemove 1900 1060
    xdotool key alt+s alt+r
  done
}

check_config "before the first trial"
previous=$start_seconds
changed=0 leftovers=0
for ((trial = 1; trial <= trials; trial++)); do
  # Started as start_app does, but waited for on the X side: one Wine process
  # fewer per trial.
  (cd "$work" && exec wine Vantrel.exe) &
  app_pid=$!
  wait_x_window Vantrel 20 || fail "trial $trial: the clock window did not appear"
  if [ -z "$save_x" ]; then
    # Where "保存" is on the screen; the settings window opens in one place.
    wait_shown 参数设置 || fail "no settings window"
    IFS=, read -r wx wy <<<"$(client_origin 参数设置)"
    IFS=, read -r cx cy cw ch <<<"$(control_rect 参数设置 SaveButton)"
    save_x=$((wx + cx + cw / 2)) save_y=$((wy + cy + ch / 2))
  fi
  if [ -e "$work/config.ini.new" ] && ((leftovers <= 3)); then
    # Left by the last kill (checked the first times; a planted one at the
    # end): the program shows the start of config.ini, or a later one that a
    # key of the last storm still brought and that is then saved at once.
    wait_for '[ "$(control_text 参数设置 ComposedStart)" = "$(config_value 开播时间)" ]' ||
      fail "trial $trial: the program shows the start $(control_text 参数设置 ComposedStart), config.ini holds $(config_value 开播时间)"
  fi

  # The clock focused by a click clear of the settings window, and the
  # pointer left over it, so that the hotkeys arrive.
  click_at 1900 1060
  touch "$storm_flag"
  storm &
  storm_pid=$!
  # A random moment 0.1 to 1.1 s into the storm; in every other trial the
  # kill then waits for a write under way, that is for config.ini.new.
  delay_ms=$((100 + RANDOM % 1000))
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  when="after $delay_ms ms"
  if ((trial % 2 == 0)); then
    for ((i = 0; i < 100000; i++)); do
      [ -e "$work/config.ini.new" ] && { when+=", in a write"; break; }
    done
  fi
  # Mostly the program alone, as a crash ends it; now and then the whole Wine
  # server with it, as a power cut would.
  if ((trial % 10 != 5)); then
    how="kill -9"
    kill -9 "$app_pid"
  else
    how="wineserver -k"
    wineserver -k
  fi
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  rm -f "$storm_flag"
  wait "$storm_pid" 2>/dev/null || true

  what="trial $trial ($how $when)"
  check_config "$what"
  ((start_seconds >= previous)) || fail "$what: the start went back from $(date -d "@$previous") to $start_text"
  ((start_seconds > previous)) && changed=$((changed + 1))
  previous=$start_seconds
  extra=$(ls -A "$work" | grep -vxF -e Vantrel.exe -e digifaw.ttf -e config.ini -e config.ini.new || true)
  [ -z "$extra" ] || fail "$what: left in the folder: $extra"
  [ -e "$work/config.ini.new" ] && leftovers=$((leftovers + 1))
  echo "$what: $start_text$([ -e "$work/config.ini.new" ] && echo ", config.ini.new left")"
done
# The storms must have written, or the kills proved nothing.
((changed * 2 >= trials)) || fail "config.ini changed in only $changed of $trials trials"
pass "$trials kills: config.ini always whole, changed in $changed trials, config.ini.new left $leftovers times"

# A leftover new file, even a whole one with another start, is not read.
printf '[配置项]\r\n开播时间=2099/1/1/0/0/0\r\n' | iconv -f UTF-8 -t GBK >"$work/config.ini.new"
start_app
wait_shown 参数设置 || fail "no settings window"
[ "$(control_text 参数设置 ComposedStart)" = "$start_text" ] ||
  fail "the program shows $(control_text 参数设置 ComposedStart) with config.ini.new beside config.ini"
probe click 参数设置 SaveButton
wait_for '[ ! -e "$work/config.ini.new" ]' || fail "config.ini.new was not replaced by a save"
[ "$(config_value 开播时间)" = "$start_text" ] || fail "the save wrote $(config_value 开播时间)"
probe close Vantrel; probe answer 退出程序 ok; wait_app
pass "config.ini.new is ignored at start and replaced by the next save"
