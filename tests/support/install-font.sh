#!/usr/bin/env bash
# Makes the clock face available inside a Wine prefix, as installing the font
# on a Windows PC would: the file in the Fonts folder and its registry entry.
set -euo pipefail
prefix=$1
font=$2
mkdir -p "$prefix/drive_c/windows/Fonts"
cp "$font" "$prefix/drive_c/windows/Fonts/digifaw.ttf"
WINEPREFIX=$prefix wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
  /v 'DigifaceWide (TrueType)' /t REG_SZ /d digifaw.ttf /f >/dev/null 2>&1
