#!/usr/bin/env bash
# The end row in overtime, read from the screen's pixels: the "+" stands in the margin left of the
# read-out's box and the digits stay in the pixel columns they had before the end second; and on
# a PC where an earlier version installed a DigifaceWide without the plus sign, the clock still
# draws its "+" (its own copy of the face, held in the exe), not the face's missing-glyph box, and
# "首次使用安装字体" puts this version's face in its place.
. "$(dirname "$0")/lib.sh"

slash_form() { date -d "@$1" '+%Y/%-m/%-d/%-H/%-M/%-S'; }
# The shots stay here for a look (each program folder is made afresh).
shots=$build/e2e/${test_name}-shots
rm -rf "$shots"
mkdir -p "$shots"
fonts_key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
installed_face=$WINEPREFIX/drive_c/windows/Fonts/digifaw.ttf
# The desktop's face goes back whatever happens here.
restore_face() {
  stop_app
  timeout 10 wineserver -w 2>/dev/null || true
  bash "$source/tests/support/install-font.sh" "$WINEPREFIX" "$build/digifaw.ttf"
}

# The end row's band of the screen: the read-out's box and, left of it, a margin as wide as the
# box is high (the caption ends further left). Prints "x y w h" of the box and saves the band as
# a grey map (the brightest channel of each pixel) in $1.
end_row_shot() {
  local rect x y w h
  rect=$(control_rect Vantrel EndReadout)
  IFS=, read -r x y w h <<<"$rect"
  (( w > 0 && h > 0 && x >= h )) || fail "the end row's box leaves no margin: $rect"
  screenshot "$work/screen.png"
  convert "$work/screen.png" -crop "$((w + h))x${h}+$((x - h))+${y}" +repage -channel RGB \
    -separate -evaluate-sequence Max -compress none "$1"
  echo "$x $y $w $h"
}

# Shoots the end row while it shows text matching the pattern $2 (just before the shot, which came
# a moment after, and just after it) into $1.pgm and $1.png; prints the text and the box.
# It waits at most 30 s for that text (each look runs the probe, whose time varies with the load).
shoot_row() {
  local before after box deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    before=$(control_text Vantrel EndReadout | tr -d '\r')
    if [[ "$before" =~ $2 ]]; then
      sleep 0.15
      box=$(end_row_shot "$1.pgm")
      after=$(control_text Vantrel EndReadout | tr -d '\r')
      if [[ "$after" =~ $2 ]]; then
        cp "$work/screen.png" "$1.png"
        echo "$before $box"
        return 0
      fi
    fi
    sleep 0.1
  done
  echo "last seen: $before" >&2
  return 1
}

# The lit column runs (each a character) of a grey map $1 whose read-out box starts at column $2:
# one line per run, "left right height_at_left height_at_middle height_at_right", columns from
# the box's left edge (negative: in the margin).
runs() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
words = [w for line in open(sys.argv[1]) if not line.startswith('#') for w in line.split()]
w, h, top = int(words[1]), int(words[2]), int(words[3])
pixels = [int(v) for v in words[4:4 + w * h]]
lit = [[pixels[r * w + c] * 255 // top > 96 for r in range(h)] for c in range(w)]
height = [sum(col) for col in lit]
box = int(sys.argv[2])
c = 0
while c < w:
    if not height[c]:
        c += 1
        continue
    start = c
    while c < w and height[c]:
        c += 1
    end = c - 1
    print(start - box, end - box, height[start], height[(start + end) // 2], height[end])
PY
}

# Checks the runs of an overtime shot ($1: runs file) against the runs of the shot before the end
# ($2), both of a count under a minute: one run wholly in the margin, shaped as a plus (its middle
# column far taller than its edges, where a missing-glyph box is as tall at its edges as in its
# middle), and then a run for each character where it was before the end: "00:00:" in the same
# columns, and the two digits of the seconds, which may differ, with the same right edges (each
# digit has a right-hand segment).
check_overtime_runs() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
over = [list(map(int, l.split())) for l in open(sys.argv[1])]
before = [list(map(int, l.split())) for l in open(sys.argv[2])]
bad = []
if len(before) != 8 or any(r[0] < 0 for r in before):
    bad.append("before the end: %d runs %s, expected 8 in the box" % (len(before), before))
sign = [r for r in over if r[1] < 0]
digits = [r for r in over if r[0] >= 0]
if len(sign) != 1 or len(digits) != 8 or len(over) != 9:
    bad.append("in overtime: %s, expected one run in the margin and 8 in the box" % over)
else:
    left, right, at_left, middle, at_right = sign[0]
    if not (middle > 2 * at_left and middle > 2 * at_right and right - left >= 4):
        bad.append("the sign %s is not a plus" % sign[0])
    for i in range(min(8, len(before))):
        same = i < 6
        if (digits[i][:2] if same else digits[i][1]) != (before[i][:2] if same else before[i][1]):
            bad.append("character %d at columns %s, before the end at %s" % (i + 1, digits[i][:2], before[i][:2]))
print("sign at %s, characters at %s" % (sign[0][:2] if sign else None, [r[:2] for r in digits]))
if bad:
    print("\n".join(bad))
    sys.exit(1)
PY
}

# A one-minute programme ending at $1, with the count past the end; the captions start further
# left than usual, clear of the margin the shots look at.
overtime_config() {
  studio_config "$(slash_form $(($1 - 60)))" 1 假 0 | sed 's/^文字边距微调=.*/文字边距微调=5/'
  printf '[提醒]\n超时显示=真\n'
}
quit_app() {
  probe close Vantrel
  probe answer 退出程序 ok || fail "no exit confirmation"
  wait_app
  timeout 10 wineserver -w 2>/dev/null || true
}

# The end a few seconds after the program has shown: the row counts down to it, then past it.
end_at=$(( $(date +%s) + 14 ))
make_app_dir "$(overtime_config $end_at)"
start_app
wait_shown Vantrel || fail "the clock window is not shown"
shot=$(shoot_row "$shots/before" '^00:00:[0-5][0-9]$') || fail "no shot of the last seconds before the end"
read -r text_before box_x _ <<<"$shot"
echo "before the end: $text_before, box from column $box_x"
shot=$(shoot_row "$shots/over" '^\+00:00:[0-5][0-9]$') || fail "no shot of the overtime count"
read -r text_over over_x _ <<<"$shot"
echo "in overtime: $text_over"
[ "$over_x" = "$box_x" ] || fail "the read-out's box moved from $box_x to $over_x"
read -r _ _ _ _ band <<<"$shot"
runs "$shots/before.pgm" "$band" >"$shots/before.runs"
runs "$shots/over.pgm" "$band" >"$shots/over.runs"
result=$(check_overtime_runs "$shots/over.runs" "$shots/before.runs") \
  || fail "$text_over: $result"
pass "$text_over: $result (see $shots/over.png)"
quit_app

# An earlier version's face installed for everyone: the same name, no plus sign.
trap 'restore_face' EXIT
/usr/bin/python3 "$source/tools/make_font.py" "$shots/old-digifaw.ttf" --without-plus
cp "$shots/old-digifaw.ttf" "$installed_face"
wine reg add "$fonts_key" /v "DigifaceWide (TrueType)" /d digifaw.ttf /f >/dev/null 2>&1
timeout 10 wineserver -w 2>/dev/null || true
[ "$(probe face DigifaceWide | tr -d '\r')" = 1 ] || fail "the old face is not installed"
# Five seconds past the end at the first frame: overtime at once.
make_app_dir "$(overtime_config $(( $(date +%s) - 5 )))"
start_app
wait_shown Vantrel || fail "the clock window is not shown"
shot=$(shoot_row "$shots/old" '^\+00:00:[0-5][0-9]$') || fail "no shot of the overtime count"
read -r text_old old_x _ <<<"$shot"
[ "$old_x" = "$box_x" ] || fail "the read-out's box is at $old_x, before at $box_x"
runs "$shots/old.pgm" "$band" >"$shots/old.runs"
result=$(check_overtime_runs "$shots/old.runs" "$shots/before.runs") \
  || fail "old face installed, $text_old: $result"
# The sign pixel for pixel as with this version's face.
sign_left=$(awk '$2 < 0 { print $1 }' "$shots/over.runs")
crop="$(( -sign_left ))x${band}+$((band + sign_left))+0"
differing=$(compare -metric AE -fuzz 10% "$shots/over.pgm[$crop]" "$shots/old.pgm[$crop]" null: 2>&1 || true)
(( ${differing%.*} == 0 )) || fail "the sign differs from this version's in $differing pixels"
pass "old face installed, $text_old: the same plus and digits (see $shots/old.png)"

# "首次使用安装字体" replaces the old copy (nothing holds it here) and says so.
probe click 参数设置 InstallFontButton
probe wait 安装字体 10 >/dev/null || fail "the install told nothing"
told=$(probe dump 安装字体 | tr -d '\r')
grep -q '字体已安装。' <<<"$told" || fail "the install told: $told"
probe answer 安装字体 ok || fail "the install's message could not be answered"
cmp -s "$installed_face" "$build/digifaw.ttf" || fail "the old face is still in the Fonts folder"
pass "首次使用安装字体 replaced the old face and said 字体已安装。"
quit_app
