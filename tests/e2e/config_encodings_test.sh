#!/usr/bin/env bash
# config.ini as Notepad saves it, UTF-8 without a mark and "Unicode"
# (UTF-16LE with a mark): the clock is laid out from it, and Alt+R writes the
# new start into it in the same encoding, keeping its other lines.
. "$(dirname "$0")/lib.sh"

# A comment in Hangul, which GBK lacks, stays as it was.
notepad_config() {
  printf '; 스튜디오 2\n'
  studio_config 2030/5/1/8/30/0 60 假 0
}

# Writes config.ini as Notepad saves it in encoding $1, from the text on stdin.
notepad_save() {
  [ "$1" = UTF-16LE ] && printf '\xFF\xFE'
  sed 's/$/\r/' | iconv -f UTF-8 -t "$1"
}

for encoding in UTF-8 UTF-16LE; do
  make_app_dir ""
  notepad_config | notepad_save "$encoding" >"$work/config.ini"
  notepad_config | sed 's|^开播时间=.*|开播时间=2030/5/2/8/30/0|' | notepad_save "$encoding" >"$work/expected.ini"
  start_app
  probe wait 参数设置 10 || fail "$encoding: no settings window"
  sleep 1
  [ "$(window_rect Vantrel)" = "0,0,1920,1080" ] || fail "$encoding: clock at $(window_rect Vantrel)"
  pass "$encoding: the clock is laid out from the file"

  xdotool mousemove 1900 1060
  xdotool key alt+r
  wait_for 'cmp -s "$work/config.ini" "$work/expected.ini"' ||
    fail "$encoding: after Alt+R the file holds $(od -c "$work/config.ini" | head -20)"
  pass "$encoding: Alt+R writes the start in the file's own encoding, the rest unchanged"

  stop_app
done
