#pragma once
// The clock window's description: a borderless black window with three rows,
// each a caption and a time read-out. The roles need no Windows, so that the
// portable read-out layout indexes its labels by them.

namespace vantrel::ui {
struct FormDescription;
}  // namespace vantrel::ui

namespace vantrel {

// The six labels, captions first, each group top row first; then the sync
// lamp, hidden unless it is switched on, and the line with the programme's
// name under the rows, shown only with a rundown when it is switched on.
enum class ClockControl : int {
  BeijingCaption,
  StartCaption,
  EndCaption,
  BeijingReadout,
  StartReadout,
  EndReadout,
  SyncLamp,
  ProgrammeName,
  Count
};

enum class ClockTimer : int {
  Clock,       // the current-time read-out
  Start,       // the caption and read-out of the start
  End,         // the end read-out; runs only while the supervisor says so
  Supervisor,  // starts and stops the end timer, moves the start to a later day
  Count
};

inline constexpr int kClockControlCount = static_cast<int>(ClockControl::Count);
inline constexpr int kClockTimerCount = static_cast<int>(ClockTimer::Count);

namespace clock_form {
extern const ui::FormDescription kForm;
}  // namespace clock_form

}  // namespace vantrel
