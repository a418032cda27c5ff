#pragma once
// Where the clock window and its six labels go on a monitor of a given size.

namespace vantrel {

struct LabelPlacement {
  int left, top, width, height;
  friend bool operator==(const LabelPlacement&, const LabelPlacement&) = default;
};

// Indexes into ClockLayout::labels.
enum ClockLabel {
  kBeijingCaption,  // 标签1
  kStartCaption,    // 标签2
  kEndCaption,      // 标签3
  kBeijingReadout,  // 北京时间
  kStartReadout,    // 开播计时
  kEndReadout,      // 结束计时
  kClockLabelCount,
};

struct ClockLayout {
  int windowLeft, windowTop, windowWidth, windowHeight;
  // Point size of all six labels' fonts.
  int fontPoints;
  LabelPlacement labels[kClockLabelCount];
  friend bool operator==(const ClockLayout&, const ClockLayout&) = default;
};

// monitorWidth, monitorHeight: the chosen monitor's mode, 0 x 0 when it cannot be read.
// left, top: the window's desktop position. textMargin: captions' x in tenths of a fifth of the
// width; digitMargin: read-outs' x in tenths of a sixth; fontSize: divisor of the text size.
// Every figure is computed in doubles and truncated toward zero; figures beyond int saturate.
ClockLayout ComputeClockLayout(int monitorWidth, int monitorHeight, int left, int top,
                               int textMargin, int digitMargin, int fontSize);

}  // namespace vantrel
