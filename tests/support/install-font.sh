#!/usr/bin/env bash
# Prepares the fonts of a Wine prefix that runs the clock:
# - the clock face, as installing the font on a Windows PC would: the file in
#   the Fonts folder and its registry entry;
# - the faces the program asks for its Chinese texts (the message font, 黑体),
#   drawn from an outline CJK font. Left to themselves they fall back to a
#   font whose embedded bitmap strikes lose strokes at small sizes, so that
#   small labels become unreadable. This concerns the Wine desktop only.
set -euo pipefail
prefix=$1
font=$2
cjk="WenQuanYi Micro Hei"
mkdir -p "$prefix/drive_c/windows/Fonts"
cp "$font" "$prefix/drive_c/windows/Fonts/digifaw.ttf"

reg=$(mktemp --suffix=.reg)
trap 'rm -f "$reg"' EXIT
{
  echo 'Windows Registry Editor Version 5.00'
  echo
  echo '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\Fonts]'
  echo '"DigifaceWide (TrueType)"="digifaw.ttf"'
  echo
  # Substitutes apply even where the face exists (Wine ships Tahoma).
  echo '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]'
  for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2"; do
    echo "\"$face\"=\"$cjk\""
  done
  echo
  # Replacements stand in for faces the prefix does not have.
  echo '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]'
  for face in "黑体" "SimHei" "宋体" "SimSun" "新宋体" "NSimSun" "微软雅黑" "Microsoft YaHei"; do
    echo "\"$face\"=\"$cjk\""
  done
} | sed "s/$/\r/" | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg"
# A version 5 file in UTF-16 carries the Chinese face names whatever the code page.
WINEPREFIX=$prefix wine regedit /S "$(WINEPREFIX=$prefix winepath -w "$reg")" >/dev/null 2>&1
