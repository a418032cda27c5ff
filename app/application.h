#pragma once
// The program's process-wide state and its life: the clock window, the
// settings record, the monitor list, and the message loop.

#include "clock/clock_window.h"

namespace vantrel {

class Application {
 public:
  Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Creates and shows the clock window, then runs the message loop until the
  // clock window is destroyed.
  void Run();

  ClockWindow& Clock() { return clock_; }

 private:
  void OnClockCreated();
  void OnClockTick(clock_form::Timer timer);

  ClockWindow clock_;
};

}  // namespace vantrel
