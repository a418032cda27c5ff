#pragma once
// The program's process-wide state and its life: the settings record, the
// clock window and what drives it, and the message loop.

#include <memory>
#include <string>
#include <string_view>

#include "clock/clock_window.h"
#include "clock/countdown.h"
#include "clock/cues.h"
#include "config/settings.h"
#include "settings/settings_window.h"
#include "timesync/sync_lamp_service.h"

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

 private:
  void OnClockCreated();
  void OnClockTick(ClockTimer timer);
  // Runs the ticks once, before the clock window is first shown.
  void ShowCurrentReadouts();
  // A new start: kept, announced, saved; the end countdown stops at 00:00:00
  // until the supervisor finds the new start passed.
  bool ApplyNewStart(std::string startTime);
  Schedule CurrentSchedule() const;
  // After every tick: the colours of the start and end rows and the end row's
  // overtime count, from the "提醒" settings; on the clock tick the sync lamp.
  void ApplyCues(ClockTimer timer);
  void UpdateSyncLamp();
  // Tells the operator that config.ini could not be written, and where it is;
  // `what` says what was not saved. One box at a time: failures while it is
  // open (Alt+R pressed again, say) add no second box.
  void ReportConfigWriteFailure(std::string_view what);

  vantrel::Settings settings_;
  ClockWindow clock_;
  std::unique_ptr<SettingsWindow> settingsWindow_;
  bool confirmingExit_ = false;
  bool reportingWriteFailure_ = false;
  // The start has passed: the start read-out counts up. The start caption
  // shows it; this is what the supervisor decides by.
  bool started_ = true;
  // The end row shows the overtime count (which the end tick does not write).
  bool overtimeShown_ = false;
  // Made when the lamp is first switched on; asks the NTP servers from then on.
  std::unique_ptr<SyncLampService> syncLamp_;
  bool lampShown_ = false;
};

}  // namespace vantrel
