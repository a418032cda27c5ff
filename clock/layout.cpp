#include "clock/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel {
namespace {

// Rounds to double. Each step of the layout rounds to double at once; x87 code, which keeps wider
// intermediates, would otherwise move some figures by a pixel (1650 wide, margin 7).
double D(double value) {
  volatile double stored = value;
  return stored;
}

// Toward zero; NaN gives 0 and values beyond int saturate.
int Trunc(double value) {
  constexpr double kAboveMax = 2147483648.0;
  constexpr double kBelowMin = -2147483649.0;
  if (std::isnan(value)) return 0;
  if (value >= kAboveMax) return std::numeric_limits<int>::max();
  if (value <= kBelowMin) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

}  // namespace

LabelPlacement SyncLampPlacement(int windowWidth, int windowHeight, int rowsBottom,
                                 int fontPoints) {
  if (windowWidth <= 0 || windowHeight <= 0 || fontPoints <= 0) return {0, 0, 0, 0};
  // A third of the text height in pixels: points * 96 / 72 / 3.
  long long diameter = static_cast<long long>(fontPoints) * 4 / 9;
  // The lamp and half a diameter beside it fit in the width and below the rows.
  const long long below = static_cast<long long>(windowHeight) - rowsBottom;
  diameter = std::min({diameter, below * 2 / 3, static_cast<long long>(windowWidth) * 2 / 3});
  if (diameter < 1) return {0, 0, 0, 0};
  const long long margin = diameter / 2;
  const auto d = static_cast<int>(diameter);
  return {static_cast<int>(windowWidth - margin - diameter),
          static_cast<int>(windowHeight - margin - diameter), d, d};
}

ClockLayout ComputeClockLayout(int monitorWidth, int monitorHeight, int left, int top,
                               int textMargin, int digitMargin, int fontSize, bool nameLine) {
  const double w = monitorWidth;
  const double h = monitorHeight;
  const double fifth_height = D(h / 5);
  const double fifth_width = D(w / 5);
  const double sixth_width = D(w / 6);

  int tops[3] = {Trunc(fifth_height), Trunc(D(fifth_height * 2)), Trunc(D(fifth_height * 3))};
  // Row 1 and rows 2-3 evaluate the caption position in different orders, which differ by a
  // pixel for a few widths (1800 wide at margin 14: 503 and 504).
  const int first_caption_left = Trunc(D(fifth_width * D(textMargin / 10.0)));
  const int other_caption_left = Trunc(D(D(fifth_width * textMargin) / 10));
  const int readout_left = Trunc(D(D(sixth_width * digitMargin) / 10));
  const int width = Trunc(D(w / 2));
  int height = Trunc(fifth_height);

  ClockLayout layout{};
  layout.windowLeft = left;
  layout.windowTop = top;
  layout.windowWidth = monitorWidth;
  layout.windowHeight = monitorHeight;
  // A divisor of 0 (a missing setting) gives 0 points instead of an infinite size.
  layout.fontPoints = fontSize == 0 ? 0 : Trunc(D(D(w / fontSize) * 10));

  // The lowest row's box ends here; a layout beyond int has no room for the lamp or the name.
  long long rows_bottom = static_cast<long long>(tops[2]) + height;
  const bool rows_inside = rows_bottom <= monitorHeight;
  LabelPlacement name{0, 0, 0, 0};
  if (nameLine && rows_inside && layout.fontPoints > 0 && height > 0) {
    const long long box = std::min<long long>(layout.fontPoints, 2LL * height);
    long long name_top = rows_bottom;
    if (rows_bottom + box > monitorHeight) {
      // The rows give up what the line needs: it ends at the window's bottom. At most two fifths
      // go to the line, so three rows of at least two fifteenths of the height stay.
      const long long row_height = (monitorHeight - box - tops[0]) / 3;
      for (int row = 1; row < 3; ++row) tops[row] = static_cast<int>(tops[0] + row * row_height);
      layout.fontPoints =
          static_cast<int>(static_cast<long long>(layout.fontPoints) * row_height / height);
      height = static_cast<int>(row_height);
      name_top = tops[0] + 3 * row_height;
      rows_bottom = name_top;
    }
    layout.namePoints = static_cast<int>(box / 2);
    name = {other_caption_left, static_cast<int>(name_top), 0, static_cast<int>(box)};
  }

  const int caption_lefts[3] = {first_caption_left, other_caption_left, other_caption_left};
  for (int row = 0; row < 3; ++row) {
    layout.Label(InRow(ClockControl::BeijingCaption, row)) = {caption_lefts[row], tops[row], width,
                                                              height};
    layout.Label(InRow(ClockControl::BeijingReadout, row)) = {readout_left, tops[row], width, height};
  }
  const LabelPlacement lamp =
      rows_inside ? SyncLampPlacement(monitorWidth, monitorHeight, static_cast<int>(rows_bottom),
                                      layout.fontPoints)
                  : LabelPlacement{0, 0, 0, 0};
  layout.Label(ClockControl::SyncLamp) = lamp;
  if (name.height > 0) {
    const long long right = lamp.width > 0 ? lamp.left - lamp.width / 2 : monitorWidth;
    name.width = static_cast<int>(std::clamp<long long>(right - name.left, 0, monitorWidth));
    layout.Label(ClockControl::ProgrammeName) = name;
  }
  return layout;
}

}  // namespace vantrel
