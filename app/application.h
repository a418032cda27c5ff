#pragma once
// The program's process-wide state and its life: the settings record, the
// clock window and what drives it, and the message loop.

#include <memory>
#include <string>
#include <string_view>

#include "clock/clock_window.h"
#include "clock/countdown.h"
#include "config/settings.h"
#include "remote/control_server.h"
#include "remote/mailbox_win.h"
#include "remote/snapshot_box.h"
#include "settings/settings_window.h"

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
  SettingsWindow* Settings() { return settingsWindow_.get(); }
  vantrel::Settings& CurrentSettings() { return settings_; }

  // Reads config.ini into the settings and lays the clock out from them.
  void LoadSettings();
  // Moves the start one calendar day later at the same time of day, saves it
  // and tells the settings window. False when config.ini could not be written.
  bool AdvanceStartByOneDay();

  // The hotkey actions.
  void ConfirmExit();
  void ShowSettings();
  void NextDayStart();
  void ToggleClock();

  // Why the control port could not be opened; empty when it is open or off.
  const std::string& ControlPortFailure() const { return controlPortFailure_; }

 private:
  void OnClockCreated();
  void OnClockTick(ClockTimer timer);
  // Runs the ticks once, before the clock window is first shown.
  void ShowCurrentReadouts();
  // A new start: kept, announced, saved; the end countdown stops at 00:00:00
  // until the supervisor finds the new start passed.
  bool ApplyNewStart(std::string startTime);
  Schedule CurrentSchedule() const;
  // Tells the operator that config.ini could not be written, and where it is;
  // `what` says what was not saved. One box at a time: failures while it is
  // open (Alt+R pressed again, say) add no second box.
  void ReportConfigWriteFailure(std::string_view what);

  // The control port, when config.ini turns it on: opened once the windows
  // exist, closed before they go.
  void StartControlPort();
  void StopControlPort();
  // What the clock shows now, for the control port.
  void PublishSnapshot();
  // A change through the control port, on the window thread: what the
  // hotkeys and the settings window do for the same change.
  remote::ChangeReply CarryOutRemoteChange(const remote::Change& change);

  vantrel::Settings settings_;
  ClockWindow clock_;
  std::unique_ptr<SettingsWindow> settingsWindow_;
  bool confirmingExit_ = false;
  bool reportingWriteFailure_ = false;
  // The start has passed: the start read-out counts up. The start caption
  // shows it; this is what the supervisor decides by.
  bool started_ = true;
  remote::SnapshotBox snapshots_;
  remote::Mailbox mailbox_;
  std::unique_ptr<remote::ControlServer> controlPort_;
  std::string controlPortFailure_;
};

}  // namespace vantrel
