#pragma once
// Where the clock window and its six labels go on a monitor of a given size.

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
ClockLayout ComputeClockLayout(int monitorWidth, int monitorHeight, int left, int top,
                               int textMargin, int digitMargin, int fontSize);

}  // namespace vantrel
