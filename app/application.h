#pragma once
// The program's process-wide state and its life: the settings record, the
// clock window and what drives it, and the message loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "clock/clock_jump.h"
#include "clock/clock_window.h"
#include "clock/countdown.h"
#include "clock/cues.h"
#include "config/config_writer.h"
#include "config/settings.h"
#include "osc/clock_events.h"
#include "osc/event_sender.h"
#include "osc/osc_server.h"
#include "osc/osc_status.h"
#include "remote/control_server.h"
#include "remote/mailbox_win.h"
#include "remote/port_switch_win.h"
#include "remote/remote_settings.h"
#include "remote/snapshot_box.h"
#include "rundown/rundown.h"
#include "rundown/rundown_file_win.h"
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

  // The PC clock was stepped: the clock window's WM_TIMECHANGE, a jump the
  // ticks noticed, or "NTP校时" setting it. Counts the step for the control
  // port, greys the sync lamp until its next answer (asked as soon as its
  // 64-second rule allows), shows the rows as the clock now reads and
  // publishes them at once.
  void OnClockStepped();
  std::uint64_t ClockSteps() const { return clockSteps_; }

  // The rundown (节目单.csv beside config.ini). Without the file the clock
  // follows the settings alone, as it always did.
  //
  // The rundown in force; nullptr without one.
  const rundown::Rundown* CurrentRundown() const;
  // What the rows count to or through, and the occurrence after it; empty
  // without a rundown (or with one that has nothing left to run).
  const rundown::Target& RundownTarget() const { return rundownTarget_; }
  // A rundown saved by the settings page or the control port: checked as
  // "保存" checks it (the first problem refuses it, nothing changes), written
  // in the current file's form (a new file: GBK with the usual header) with
  // one rename on the writer thread, and in force at once. `done` runs on the
  // window thread once the write has ended: true when written.
  std::optional<rundown::LineProblem> SaveRundown(rundown::Rundown rundown,
                                                  std::function<void(bool written)> done = {});
  // Why the file is not (fully) in use: lines left out, locked, unreadable,
  // not written (GBK); empty when all is well or there is no file.
  const std::string& RundownStatus() const { return rundownStatus_; }
  // After the rundown, its target or its status changed (on the window thread).
  std::function<void()> onRundownChanged;

  // Why the control port could not be opened ("无法打开端口 N：...", GBK);
  // empty when it is open, off or still changing.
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

  // The rundown: read at start-up, then watched.
  void LoadRundown();
  void OnRundownReading(rundown::FileReading reading);
  // Removes the new files of writes that a crash cut off (before any write of ours).
  void RemoveWriteLeftovers();
  // A new rundown in force. An occurrence on air (or in its wait) whose item
  // is still in it stays shown until its end and wait.
  void TakeRundown(rundown::Rundown rundown);
  // The page "节目单" shows the rundown in force, the item on air and the next.
  void ShowRundownOnPage();
  // Finds what the rows show afresh: at start-up, when the target runs out,
  // on a new rundown, a clock step or a new wait.
  void Retarget();
  // The target found: when its shown occurrence changed, the rows turn to it
  // and its start and length go to config.ini in one write.
  void SetTarget(const rundown::Target& target);
  void RundownChanged();
  // The clock's programme name line: with the setting on and a rundown in force, the programme
  // on air or the next one; otherwise none.
  void UpdateNameLine();
  std::int64_t RundownWait() const;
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
  // "保存" changed the port's settings: a new token goes to the running
  // server, anything else opens, moves or closes the port.
  void ChangeControlPort(const remote::RemoteSettings& settings);
  // Opens, moves or closes the port as `settings` say, off the window thread;
  // the outcome comes back to ControlPortChanged.
  void ApplyControlPort(const remote::RemoteSettings& settings);
  void ControlPortChanged(const remote::PortSwitch::Outcome& outcome);
  // A change that came through the control port or OSC, on the window thread:
  // carried out, the reply to `done` (a rundown's once it is written).
  void HandleRemoteChange(const remote::Change& change, remote::ChangeDone done);
  // OSC in: listening exactly while OSC端口 is set (whatever 启用 says), on
  // the address 局域网 gives, taking the senders of OSC来源. The old receiver
  // stops first, on this thread: its thread never waits for anything, so that
  // is as quick as stopping an idle loop.
  void ApplyOscIn(const remote::RemoteSettings& settings);
  // Stops the receiver; changes it handed over that wait still are dropped.
  void StopOscIn();
  // The page's OSC line, with the receiver's counts as they are now.
  void ShowOscStatus();
  // How the port is asked to listen: a server whose changes reach the window
  // thread through the mailbox. Replies to changes of a server that has been
  // replaced since are dropped (its connections are gone with it).
  remote::PortSwitch::Request ControlPortRequest(const remote::RemoteSettings& settings);
  // Events out: the targets of 事件OSC and 事件HTTP as `settings` name them
  // (none: nothing is sent); the detector starts afresh.
  void ApplyEventTargets(const remote::RemoteSettings& settings);
  // After each tick: the events that happened since the last, to the sender;
  // a new failure of the sender to the page.
  void SendClockEvents(DateTime now);
  // What the clock shows now, for the control port. The server is woken only
  // when that differs from what it was last given (a new second, a change),
  // not at every tick.
  void PublishSnapshot();
  // A change through the control port, on the window thread: what the
  // hotkeys and the settings window do for the same change.
  remote::ChangeReply CarryOutRemoteChange(const remote::Change& change);
  // PUT or POST /api/rundown: saved as the page saves it; the reply goes once
  // the file is written (or at once when it is refused).
  void SaveRemoteRundown(const remote::Change& change, remote::ChangeDone done);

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
  // Steps of the PC clock so far, and the ticks' watch for steps no one announced.
  std::uint64_t clockSteps_ = 0;
  ClockJumpDetector clockJumps_;
  // The cues the rows show now, and the last answer of the time servers (the
  // lamp's or the time page's), for the control port.
  ClockCues shownCues_;
  std::optional<remote::NtpFigures> lastNtp_;
  remote::SnapshotBox snapshots_;
  // The last snapshot published (the window thread's own copy of the pointer).
  std::shared_ptr<const remote::ClockSnapshot> published_;
  remote::Mailbox mailbox_;
  // The control port's settings as loaded or last saved, and what the port
  // was last asked to be.
  remote::RemoteSettings remoteSettings_;
  // A failure found before the switch was asked (a port out of range, no
  // mailbox): it closes the port and this is what the page then says.
  int controlPortRefusal_ = 0;
  // Whether replies for changes of the current server still go out: one flag
  // per server, cleared on the window thread when the server is replaced.
  std::shared_ptr<bool> repliesOpen_;
  remote::PortSwitch controlPort_;
  std::string controlPortFailure_;

  // OSC in. Its changes come through a mailbox of their own (the control
  // port's closes with the port); the receiver, declared after it, is
  // destroyed before it.
  remote::Mailbox oscMailbox_;
  std::unique_ptr<osc::OscServer> oscServer_;
  osc::OscInState oscState_;

  // Events out: decided on the window thread from what the ticks show, sent
  // by the sender's own thread; no sender while no target is set.
  osc::EventDetector eventDetector_;
  std::unique_ptr<osc::EventSender> eventSender_;
  std::uint64_t eventFailuresShown_ = 0;
  // Why a target list of config.ini is not used (GBK), shown on the page.
  std::string eventTargetsProblem_;

  // The rundown. The zone's rules for the years around now, read afresh on a
  // clock step and when the year moves on.
  rundown::SystemLocalZone localZone_;
  std::optional<rundown::Rundown> rundown_;
  rundown::CsvLayout rundownLayout_;  // the file's form as last read or written
  std::string rundownStatus_;
  rundown::Target rundownTarget_;
  // The shown occurrence's start in slash form and its length, as the rows use them.
  std::string rundownStart_;
  std::int64_t rundownLength_ = 0;
  // An occurrence kept on the rows through a change of the rundown.
  std::optional<rundown::Occurrence> heldOccurrence_;
  // The next-programme key passed over occurrences starting up to here.
  std::int64_t skipThrough_ = INT64_MIN;
  // Writes of the rundown under way: readings of the file meanwhile are stale.
  int rundownWrites_ = 0;
  std::unique_ptr<rundown::RundownWatcher> rundownWatcher_;
};

}  // namespace vantrel
