#!/usr/bin/env bash
# What the build delivers: one GUI executable that needs only system DLLs,
# and beside it the clock face with equal-width digits.
. "$(dirname "$0")/lib.sh"

# Both builds: the i686 one is the product (PE32), the x86_64 one runs where
# 32-bit programs cannot (PE32+). Each is checked where it has been built.
builds=$(dirname "$build")
checked=0
for arch in win32 win64; do
  exe=$builds/$arch/Vantrel.exe
  [ -f "$exe" ] || continue
  case $arch in
    win32) headers=$(i686-w64-mingw32-objdump -p "$exe"); format=PE32 ;;
    win64) headers=$(x86_64-w64-mingw32-objdump -p "$exe"); format=PE32+ ;;
  esac
  grep -qF "($format)" <<<"$(grep Magic <<<"$headers")" || fail "$arch: not a $format executable"
  grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "$arch: not a GUI program"
  system='^(ADVAPI32|COMCTL32|COMDLG32|GDI32|KERNEL32|SHELL32|USER32|WS2_32|MSWSOCK|msvcrt|OLE32|OLEAUT32|UxTheme|SHLWAPI|IPHLPAPI|bcrypt)\.dll$'
  while read -r dll; do
    grep -qiE "$system" <<<"$dll" || fail "$arch: needs a DLL of its own: $dll"
  done < <(grep 'DLL Name:' <<<"$headers" | awk '{ print $3 }')
  # Windows 7 is among the supported systems: nothing newer may be imported
  # directly (such functions are looked up at run time).
  for newer in GetSystemTimePreciseAsFileTime GetDpiForWindow GetDpiForSystem \
               SetProcessDpiAwarenessContext CreateFile2 SetThreadDescription; do
    grep -qw "$newer" <<<"$headers" && fail "$arch: imports $newer, which Windows 7 lacks"
  done
  pass "$arch: $format GUI executable importing system DLLs only, nothing newer than Windows 7"
  checked=$((checked + 1))
done
[ -f "$build/Vantrel.exe" ] && [ "$checked" -gt 0 ] || fail "no Vantrel.exe in $build"

/usr/bin/python3 - "$build/digifaw.ttf" <<'PY' || fail "digifaw.ttf is not the clock face"
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
names = {r.nameID: r.toUnicode() for r in font['name'].names}
assert names[1] == 'DigifaceWide' and names[4] == 'DigifaceWide', names
cmap = font.getBestCmap()
for ch in '0123456789:- ':
    assert ord(ch) in cmap, ch
widths = {font['hmtx'][cmap[ord(d)]][0] for d in '0123456789'}
assert len(widths) == 1, widths
PY
pass "digifaw.ttf: face DigifaceWide, digits, colon, minus and space, one digit width"
