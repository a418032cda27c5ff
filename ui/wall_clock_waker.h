#pragma once
// Wakes a window at each whole second of the wall clock, within about a
// millisecond of the system time passing it.
//
// Window timers (SetTimer) on Windows fire on the system clock's step, 15.6 ms
// on many PCs, so they cannot land just after a boundary. A thread of its own
// waits instead on a waitable timer with millisecond resolution and posts the
// window a message: a high-resolution waitable timer where Windows has one
// (Windows 10 1803 and later); elsewhere an ordinary one, with the system
// timer resolution raised to 1 ms while the waker runs. Posted messages are
// taken before the window's other work and also by modal loops (message
// boxes), so the wake reaches the window at once wherever it is waiting. Each
// boundary gets a head start (see AwaitBoundary).

#include <windows.h>

#include <atomic>

namespace vantrel::ui {

class WallClockWaker {
 public:
  WallClockWaker() = default;
  ~WallClockWaker() { Stop(); }
  WallClockWaker(const WallClockWaker&) = delete;
  WallClockWaker& operator=(const WallClockWaker&) = delete;

  // Posts `message` to `window` just before every whole second of the system
  // time (a whole-minute zone offset keeps these on the local clock's seconds
  // too). Replaces an earlier start. False when no timer or thread could be
  // made.
  bool Start(HWND window, UINT message);
  void Stop();

  // The message carries the boundary it was posted for, in file-time ticks:
  // the high 32 bits in wParam, the low ones in lParam.
  //
  // The window calls this when it takes the message. Until then no further
  // message is posted, so a busy window gets one wake, not a backlog. How late
  // the message came is kept, so that the head start covers the whole way from
  // the timer to the window.
  void Taken();
  // Then it calls this: returns once the system time has reached `boundary`
  // (at once when it has), and gives the system time then, in file-time ticks.
  LONGLONG AwaitBoundary(LONGLONG boundary);

  // The system time (UTC) now in file-time ticks of 100 ns, from the precise
  // system clock where Windows has it (8 and later; looked up at run time so
  // that the program still starts on Windows 7).
  static LONGLONG SystemTimeTicks();

 private:
  static DWORD WINAPI ThreadMain(void* self);
  void Run();

  HWND window_ = nullptr;
  UINT message_ = 0;
  HANDLE timer_ = nullptr;
  HANDLE stop_ = nullptr;
  HANDLE thread_ = nullptr;
  bool highResolution_ = false;
  bool raisedResolution_ = false;
  std::atomic<bool> posted_{false};
  std::atomic<LONGLONG> postedWakeAt_{0};  // when the last message was meant to go out
  std::atomic<LONGLONG> takenLate_{0};     // how much later than that it was taken
};

}  // namespace vantrel::ui
