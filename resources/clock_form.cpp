#include "resources/clock_form.h"

#include "clock/countdown.h"

namespace vantrel::clock_form {

namespace {

constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr int kDesignPoints = 24;  // replaced by every layout

constexpr ui::ControlDescription Caption(const char* name, int left, int top, const char* text,
                                  COLORREF colour) {
  ui::ControlDescription c{name, ui::Kind::TransparentLabel, left, top, 100, 100, text};
  c.face = "黑体";
  c.points = kDesignPoints;
  c.charset = GB2312_CHARSET;
  c.colour = colour;
  c.captionFont = true;
  return c;
}

constexpr ui::ControlDescription Readout(const char* name, int left, int top, COLORREF colour) {
  ui::ControlDescription c{name, ui::Kind::TransparentLabel, left, top, 100, 100, "00:00:00"};
  c.face = "DigifaceWide";
  c.points = kDesignPoints;
  c.charset = ANSI_CHARSET;
  c.colour = colour;
  return c;
}

const ui::ControlDescription kControls[] = {
    Caption("标签1", 80, 24, "北京时间：", kGreen),
    Caption("标签2", 72, 104, kCountingUpCaption.data(), kRed),
    Caption("标签3", 64, 208, "结束倒计：", kGreen),
    Readout("北京时间", 360, 32, kGreen),
    Readout("开播计时", 408, 112, kRed),
    Readout("结束计时", 392, 192, kGreen),
};
static_assert(std::size(kControls) == kControlCount);

const ui::TimerDescription kTimers[] = {
    {"时钟1", 100},  // clock tick
    {"时钟2", 100},  // start tick
    {"时钟3", 0},    // end tick, started by the supervisor
    {"时钟4", 100},  // supervisor tick
};
static_assert(std::size(kTimers) == kTimerCount);

}  // namespace

const ui::FormDescription kForm{
    "Vantrel", false, RGB(0, 0, 0), true, 50, 50, 579, 407, kControls, kTimers,
};

}  // namespace vantrel::clock_form
