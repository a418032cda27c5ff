#pragma once
// Where the clock window and its labels go on a monitor of a given size.

#include "resources/clock_form.h"

namespace vantrel {

struct LabelPlacement {
  int left, top, width, height;
  friend bool operator==(const LabelPlacement&, const LabelPlacement&) = default;
};

// The same label `row` rows (0 to 2) below `topRow`, a label of the top row.
constexpr ClockControl InRow(ClockControl topRow, int row) {
  return static_cast<ClockControl>(static_cast<int>(topRow) + row);
}

struct ClockLayout {
  int windowLeft, windowTop, windowWidth, windowHeight;
  // Point size of all six labels' fonts.
  int fontPoints;
  // Point size of the programme name line; 0 without one.
  int namePoints;
  LabelPlacement labels[kClockControlCount];  // indexed by ClockControl
  LabelPlacement& Label(ClockControl label) { return labels[static_cast<int>(label)]; }
  const LabelPlacement& Label(ClockControl label) const { return labels[static_cast<int>(label)]; }
  friend bool operator==(const ClockLayout&, const ClockLayout&) = default;
};

// The sync lamp: a disc in the bottom-right corner of the window, in the empty
// bottom fifth below the rows. Its diameter is a third of the rows' text
// height (fontPoints at 96 pixels per inch), and at most what leaves half a
// diameter between it and the window's right and bottom edges and keeps it
// below the lowest row (which ends at `rowsBottom`). Nothing (0 x 0) when it
// would be smaller than a pixel.
LabelPlacement SyncLampPlacement(int windowWidth, int windowHeight, int rowsBottom, int fontPoints);

// monitorWidth, monitorHeight: the chosen monitor's mode, 0 x 0 when it cannot be read.
// left, top: the window's desktop position. textMargin: captions' x in tenths of a fifth of the
// width; digitMargin: read-outs' x in tenths of a sixth; fontSize: divisor of the text size.
// Every figure is computed in doubles and truncated toward zero; figures beyond int saturate.
//
// nameLine: room for one line with the programme's name under the rows. Its text has half the
// rows' points and its box is one and a half times that text high (as many pixels as the rows
// have points), at most two fifths of the window. It sits right under the lowest row when the
// space below the rows holds it; otherwise it takes the bottom of the window and the three rows
// shrink to fit above it (their tops from the first row's down, their boxes and their text by the
// same factor). It runs from the lower captions' left to half a lamp before the sync lamp (or to
// the window's right edge without room for a lamp). Without it the layout is the rows' alone and
// the name's box 0 x 0, as it is when there is no text to size it (no monitor, no font size).
ClockLayout ComputeClockLayout(int monitorWidth, int monitorHeight, int left, int top,
                               int textMargin, int digitMargin, int fontSize,
                               bool nameLine = false);

}  // namespace vantrel
