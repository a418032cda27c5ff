#include "resources/clock_form.h"

#include "ui/toolkit.h"

namespace vantrel::clock_form {

namespace {

constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr int kDesignPoints = 24;  // replaced by every layout

constexpr ui::ControlDescription Caption(int role, const char* name, int left, int top,
                                         const char* text, COLORREF colour) {
  ui::ControlDescription c{role, name, ui::Kind::TransparentLabel, left, top, 100, 100, text};
  c.face = "黑体";
  c.points = kDesignPoints;
  c.charset = GB2312_CHARSET;
  c.colour = colour;
  c.captionFont = true;
  c.centreLine = true;
  return c;
}

constexpr ui::ControlDescription Readout(int role, const char* name, int left, int top,
                                         COLORREF colour) {
  ui::ControlDescription c{role, name, ui::Kind::TransparentLabel, left, top, 100, 100, "00:00:00"};
  // The clock's own copy of the seven-segment face (clock/readout_face_win.h).
  c.face = "VantrelReadoutDigits";
  // An overtime "+" stands in the margin before the digits, which keep their columns.
  c.hangingSign = true;
  c.points = kDesignPoints;
  c.charset = ANSI_CHARSET;
  c.colour = colour;
  // Caption and read-out share their row's box; both centred in it, the row
  // reads as one line whatever the two faces' heights.
  c.centreLine = true;
  return c;
}

// A disc in a bottom corner; the layout sizes and places it.
constexpr ui::ControlDescription Lamp(int role, const char* name) {
  ui::ControlDescription c{role, name, ui::Kind::TransparentLabel, 0, 0, 0, 0, ""};
  c.lamp = true;
  c.colour = RGB(128, 128, 128);
  c.visible = false;
  return c;
}

// The programme's name: one line under the rows, as the layout places and sizes it.
constexpr ui::ControlDescription NameLine(int role, const char* name) {
  ui::ControlDescription c{role, name, ui::Kind::TransparentLabel, 0, 0, 0, 0, ""};
  c.face = "黑体";
  c.points = kDesignPoints;
  c.charset = GB2312_CHARSET;
  c.colour = RGB(255, 255, 255);
  c.centreLine = true;
  c.visible = false;
  return c;
}

constexpr ui::ControlDescription kControls[] = {
    Caption(VANTREL_ROLE(ClockControl, BeijingCaption), 80, 24, "北京时间：", kGreen),
    // The clock window writes the counting-up caption in before it first shows.
    Caption(VANTREL_ROLE(ClockControl, StartCaption), 72, 104, "", kRed),
    Caption(VANTREL_ROLE(ClockControl, EndCaption), 64, 208, "结束倒计：", kGreen),
    Readout(VANTREL_ROLE(ClockControl, BeijingReadout), 360, 32, kGreen),
    Readout(VANTREL_ROLE(ClockControl, StartReadout), 408, 112, kRed),
    Readout(VANTREL_ROLE(ClockControl, EndReadout), 392, 192, kGreen),
    Lamp(VANTREL_ROLE(ClockControl, SyncLamp)),
    NameLine(VANTREL_ROLE(ClockControl, ProgrammeName)),
};
static_assert(std::size(kControls) == kClockControlCount);
static_assert(ui::RolesInOrder<ui::ControlDescription>(kControls));

constexpr ui::TimerDescription kTimers[] = {
    {VANTREL_ROLE(ClockTimer, Clock), 100},
    {VANTREL_ROLE(ClockTimer, Start), 100},
    {VANTREL_ROLE(ClockTimer, End), 0},  // started by the supervisor
    {VANTREL_ROLE(ClockTimer, Supervisor), 100},
};
static_assert(std::size(kTimers) == kClockTimerCount);
static_assert(ui::RolesInOrder<ui::TimerDescription>(kTimers));

}  // namespace

const ui::FormDescription kForm{
    "Vantrel", false, RGB(0, 0, 0), true, 50, 50, 579, 407, kControls, kTimers,
};

}  // namespace vantrel::clock_form
