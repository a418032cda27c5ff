#pragma once
// The program's process-wide state and its life: the settings record, the
// clock window and what drives it, and the message loop.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "clock/clock_window.h"
#include "clock/countdown.h"
#include "clock/cues.h"
#include "config/config_writer.h"
#include "config/settings.h"
#include "remote/control_server.h"
#include "remote/mailbox_win.h"
#include "remote/snapshot_box.h"
#include "settings/settings_window.h"
#include "timesync/sync_lamp_service.h"

namespace vantrel {

class Application {
 public:
  // `configWrite`, when given, writes config.ini in place of the file itself
  // (a test holds writes so).
  explicit Application(ConfigWriter::WriteStep configWrite = {});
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
  // Moves the start one calendar day later at the same time of day, queues it
  // for config.ini and tells the settings window. A failed write is reported.
  void AdvanceStartByOneDay();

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
  // Writes the rows once, before the clock window is first shown.
  void ShowCurrentReadouts();
  // A new start: kept, shown on the rows at once, announced, queued for
  // config.ini. A failed write is reported with `failureNote`, unless it is
  // empty.
  void ApplyNewStart(std::string startTime, std::string failureNote = {});
  // The schedule changed: the start, supervisor and end decisions run again at
  // once, so that the rows show the new schedule in this step. True when the
  // automatic move took the start on to a later day (kept, not yet saved).
  bool FollowScheduleChange();
  // The supervisor's decision at `now`, with the end row it implies.
  void Supervise(DateTime now);
  void ShowStartRow(const StartTickResult& start);
  void ShowEndRow(const EndRowUpdate& end);
  Schedule CurrentSchedule() const;
  // After every tick: the colours of the start and end rows and the end row's
  // overtime count, from the "提醒" settings; on the clock tick the sync lamp.
  void ApplyCues(ClockTimer timer, DateTime now, int milliseconds);
  void UpdateSyncLamp();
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
  // Every write of config.ini, off the window thread. Declared after the
  // windows, it ends first: its queue written, nothing it reports reaches a
  // window that is gone.
  ConfigWriter configWriter_;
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
  LampState lampState_ = LampState::Grey;
  // The offset of the lamp's last answer, + when the PC clock is ahead.
  std::optional<double> lampOffsetMs_;
  // The cues the rows show now, and the last answer of the time servers (the
  // lamp's or the time page's), for the control port.
  ClockCues shownCues_;
  std::optional<remote::NtpFigures> lastNtp_;
  remote::SnapshotBox snapshots_;
  remote::Mailbox mailbox_;
  std::unique_ptr<remote::ControlServer> controlPort_;
  std::string controlPortFailure_;
};

}  // namespace vantrel
