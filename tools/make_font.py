#!/usr/bin/env python3
"""Generates digifaw.ttf, the clock's seven-segment face "DigifaceWide".

Digits, the minus and plus signs and the space share one advance width, so a
read-out never shifts sideways as it counts; the colon is narrower but never
changes place. The plus leads the count of time past the end. Run with Debian's /usr/bin/python3 (python3-fonttools).

  make_font.py OUT                      the face as installed and served to the browser view
  make_font.py OUT --family NAME        the same glyphs under another family name (the copy the
                                        clock window loads for itself alone)
  make_font.py OUT --without-plus       the face as versions before the overtime count had it,
                                        with no plus sign (for tests)"""
import argparse

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UPM = 1000
ASCENT, DESCENT = 900, 100
DIGIT_ADVANCE = 720
COLON_ADVANCE = 300
LEFT, RIGHT = 90, 630          # outer edges of the digit cell
BOTTOM, TOP = 0, 880
THICK = 96                     # segment thickness
GAP = 10                       # gap between neighbouring segments
SLANT = 0.0

DIGITS = {
    '0': 'abcdef', '1': 'bc', '2': 'abged', '3': 'abgcd', '4': 'fgbc',
    '5': 'afgcd', '6': 'afgedc', '7': 'abc', '8': 'abcdefg', '9': 'abcdfg',
}


def horizontal(pen, xl, xr, yc):
    h = THICK / 2
    pts = [(xl + GAP, yc), (xl + GAP + h, yc + h), (xr - GAP - h, yc + h),
           (xr - GAP, yc), (xr - GAP - h, yc - h), (xl + GAP + h, yc - h)]
    polygon(pen, pts)


def vertical(pen, xc, yb, yt):
    h = THICK / 2
    pts = [(xc, yb + GAP), (xc - h, yb + GAP + h), (xc - h, yt - GAP - h),
           (xc, yt - GAP), (xc + h, yt - GAP - h), (xc + h, yb + GAP + h)]
    polygon(pen, pts)


def polygon(pen, pts):
    pts = [(round(x + y * SLANT), round(y)) for x, y in pts]
    pen.moveTo(pts[0])
    for p in pts[1:]:
        pen.lineTo(p)
    pen.closePath()


def segment(pen, name):
    h = THICK / 2
    xl, xr = LEFT + h, RIGHT - h
    yb, ym, yt = BOTTOM + h, (BOTTOM + TOP) / 2, TOP - h
    if name == 'a':
        horizontal(pen, xl, xr, yt)
    elif name == 'g':
        horizontal(pen, xl, xr, ym)
    elif name == 'd':
        horizontal(pen, xl, xr, yb)
    elif name == 'b':
        vertical(pen, xr, ym, yt)
    elif name == 'c':
        vertical(pen, xr, yb, ym)
    elif name == 'e':
        vertical(pen, xl, yb, ym)
    elif name == 'f':
        vertical(pen, xl, ym, yt)


def square(pen, xc, yc, side):
    s = side / 2
    polygon(pen, [(xc - s, yc - s), (xc - s, yc + s), (xc + s, yc + s), (xc + s, yc - s)])


def build(path, family='DigifaceWide', plus=True):
    names = {'.notdef': None, 'space': ' ', 'hyphen': '-', 'plus': '+', 'colon': ':'}
    if not plus:
        del names['plus']
    for d in DIGITS:
        names['digit' + d] = d
    glyph_order = list(names)
    fb = FontBuilder(UPM, isTTF=True)
    fb.setupGlyphOrder(glyph_order)
    fb.setupCharacterMap({ord(ch): name for name, ch in names.items() if ch})
    glyphs, metrics = {}, {}
    for name, ch in names.items():
        pen = TTGlyphPen(None)
        advance = DIGIT_ADVANCE
        if name == '.notdef':
            square(pen, DIGIT_ADVANCE / 2, TOP / 2, 200)
        elif ch in DIGITS:
            for s in DIGITS[ch]:
                segment(pen, s)
        elif ch == '-':
            segment(pen, 'g')
        elif ch == '+':
            # The middle segment crossed by an upright bar of the same length.
            segment(pen, 'g')
            half = (RIGHT - LEFT - THICK) / 2
            xc, ym = (LEFT + RIGHT) / 2, (BOTTOM + TOP) / 2
            vertical(pen, xc, ym - half, ym + half)
        elif ch == ':':
            advance = COLON_ADVANCE
            square(pen, COLON_ADVANCE / 2, TOP * 0.28, THICK)
            square(pen, COLON_ADVANCE / 2, TOP * 0.72, THICK)
        glyphs[name] = pen.glyph()
        glyphs[name].recalcBounds(None)
        metrics[name] = (advance, getattr(glyphs[name], 'xMin', 0))
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    fb.setupNameTable({
        'familyName': family,
        'styleName': 'Regular',
        'uniqueFontIdentifier': 'Vantrel: %s Regular' % family,
        'fullName': family,
        'psName': family.replace(' ', ''),
        'version': 'Version 1.700',
    })
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=DESCENT, usWeightClass=400,
                fsSelection=0x40, achVendID='VNTL', ulCodePageRange1=1,
                ulUnicodeRange1=1, xAvgCharWidth=DIGIT_ADVANCE)
    fb.setupPost()
    fb.save(path)


if __name__ == '__main__':
    parser = argparse.ArgumentParser(description='Generates the clock face.')
    parser.add_argument('out', nargs='?', default='digifaw.ttf')
    parser.add_argument('--family', default='DigifaceWide')
    parser.add_argument('--without-plus', action='store_true')
    args = parser.parse_args()
    build(args.out, args.family, not args.without_plus)
