#include "app/application.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/single_instance.h"
#include "clock/date_time.h"
#include "clock/local_clock_win.h"
#include "clock/system_zones.h"
#include "config/config_file.h"
#include "config/config_path.h"
#include "hotkeys/hotkey_service.h"
#include "osc/ip_ranges.h"
#include "remote/remote_settings.h"
#include "ui/debug_report.h"
#include "ui/message_box_win.h"
#include "ui/system_clock.h"
#include "ui/text_win.h"

namespace vantrel {

namespace {

constexpr UINT kTickMs = 100;

const SystemZoneConversions kSystemZones;

COLORREF ColourOf(Rgb rgb) { return RGB(rgb.r, rgb.g, rgb.b); }

COLORREF LampColourOf(LampState state) {
  switch (state) {
    case LampState::Green:
      return ColourOf(kCueGreen);
    case LampState::Amber:
      return ColourOf(kCueAmber);
    case LampState::Red:
      return ColourOf(kCueRed);
    case LampState::Grey:
      break;
  }
  return RGB(128, 128, 128);
}

const char* LampColourName(LampState state) {
  switch (state) {
    case LampState::Green:
      return "green";
    case LampState::Amber:
      return "amber";
    case LampState::Red:
      return "red";
    case LampState::Grey:
      break;
  }
  return "grey";
}

// An answer of the time servers as the control port reports it: + when the PC clock is ahead.
remote::NtpFigures NtpFiguresOf(const NtpSample& sample) {
  return {-static_cast<double>(sample.offset_ns) / 1e6, static_cast<double>(sample.delay_ns) / 1e6,
          remote::ReadLocalStamp().unixMs};
}

// Hotkey ids, in the order of registration.
enum HotkeyId : int { kExitKey = 1, kSettingsKey, kNextDayKey, kToggleClockKey };

template <void (Application::*action)()>
HotkeyAction Bind(Application* app) {
  return {[](void* context) { (static_cast<Application*>(context)->*action)(); }, app};
}

}  // namespace

Application::Application(ConfigWriter::WriteStep configWrite)
    : configWriter_(ConfigPath(), std::move(configWrite)) {
  configWriter_.onWriteFailed = [this](std::string_view what) { ReportConfigWriteFailure(what); };
  clock_.onCreated = [this] { OnClockCreated(); };
  clock_.onTick = [this](ClockTimer timer) { OnClockTick(timer); };
  clock_.onCloseRequest = [this] { ConfirmExit(); };
  // A save: the rows follow the new schedule at once. A start saved long past may move on.
  clock_.onScheduleChanged = [this] {
    // The wait may have changed: what the rundown shows is found again.
    if (rundown_) Retarget();
    if (FollowScheduleChange()) ApplyNewStart(settings_.StartTime);
    // The name line may have been switched on or off.
    UpdateNameLine();
  };
  clock_.onTimeChanged = [this] { OnClockStepped(); };
  clock_.AlignTimersToWallClock(true);
}

void Application::Run() {
  if (!clock_.Create(nullptr)) return;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // The settings window is modeless: its keyboard is a dialog's.
    if (settingsWindow_ && settingsWindow_->HandleDialogKey(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  StopOscIn();
  StopControlPort();
}

void Application::OnClockCreated() {
  SingleInstanceGuard("Vantrel", "请勿重复运行程序。", MB_ICONINFORMATION);
  LoadSettings();
  RemoveWriteLeftovers();
  LoadRundown();
  UpdateNameLine();
  ShowCurrentReadouts();
  // A combination another program holds stays without effect.
  HWND hwnd = clock_.Hwnd();
  RegisterGlobalHotkey(hwnd, MOD_ALT, 'Q', Bind<&Application::ConfirmExit>(this), kExitKey);
  RegisterGlobalHotkey(hwnd, MOD_ALT, 'S', Bind<&Application::ShowSettings>(this), kSettingsKey);
  RegisterGlobalHotkey(hwnd, MOD_ALT, 'R', Bind<&Application::NextDayStart>(this), kNextDayKey);
  RegisterGlobalHotkey(hwnd, MOD_ALT, 'C', Bind<&Application::ToggleClock>(this), kToggleClockKey);
  settingsWindow_ = std::make_unique<SettingsWindow>(settings_, clock_);
  settingsWindow_->onNtpAnswer = [this](const NtpSample& sample) {
    lastNtp_ = NtpFiguresOf(sample);
  };
  settingsWindow_->onClockSet = [this] { OnClockStepped(); };
  settingsWindow_->onSave = [this](std::span<const ProfileWrite> writes) {
    configWriter_.Write(writes, "参数未能保存");
  };
  settingsWindow_->onRundownSave = [this](const rundown::Rundown& rundown) {
    return SaveRundown(rundown);
  };
  // The time page's local time turns with the clock's read-outs.
  settingsWindow_->AlignTimersToWallClock(true);
  settingsWindow_->Create(hwnd);
  ShowRundownOnPage();
  // From now on a change of the file is taken within the watcher's look.
  rundownWatcher_ = std::make_unique<rundown::RundownWatcher>(
      rundown::RundownPath(),
      [this](rundown::FileReading reading) { OnRundownReading(std::move(reading)); });
  StartControlPort();
}

void Application::ConfirmExit() {
  // One question at a time: a second Alt+Q while it is asked, or while the
  // writes are waited for, does nothing.
  if (confirmingExit_) return;
  confirmingExit_ = true;
  const auto ask = [this](std::string_view text, std::string_view title, UINT flags) {
    HWND settings = settingsWindow_ ? settingsWindow_->Hwnd() : nullptr;
    HWND owner = settingsWindow_ && settingsWindow_->IsVisible() ? settings : clock_.Hwnd();
    // Where there is another monitor, the question stays off the clock's.
    return ui::ShowMessageOffAir(owner, clock_.Hwnd(), settings, text, title, flags);
  };
  if (ask("确认退出？", "退出程序", MB_OKCANCEL) != IDOK) {
    confirmingExit_ = false;
    return;
  }
  StopOscIn();
  StopControlPort();
  // Queued writes reach config.ini before the program ends; one that fails
  // is still reported. The clock turns while they are waited for. When the
  // disk is slow the operator chooses: wait on, or quit without what is not
  // written yet. A write already under way is finished either way (the
  // writer's end waits for it), so config.ini is never left cut.
  while (!configWriter_.Finish()) {
    if (ask("设置尚未写入配置文件，磁盘没有及时响应。\r\n\r\n"
            "重试：继续等待写入；取消：放弃尚未写入的设置，退出程序。",
            "设置尚未保存", MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY) {
      configWriter_.Abandon();
      break;
    }
  }
  confirmingExit_ = false;
  if (settingsWindow_) settingsWindow_->Destroy();
  clock_.Destroy();
}

void Application::ShowSettings() {
  if (settingsWindow_) settingsWindow_->SetVisible(true);
}

void Application::NextDayStart() {
  // With a rundown, the next programme: the occurrences up to the shown one's
  // start are passed over.
  if (rundown_ && rundownTarget_.shown) {
    skipThrough_ = std::max(skipThrough_, rundownTarget_.shown->startUnix);
    heldOccurrence_.reset();
    Retarget();
    return;
  }
  AdvanceStartByOneDay();
}

void Application::ToggleClock() { clock_.SetVisible(!clock_.IsVisible()); }

void Application::LoadSettings() {
  const std::wstring path = ConfigPath();
  settings_ = LoadSettingsFrom([&path](std::string_view section, std::string_view key) {
    return ReadConfigValue(path, section, key);
  });
  clock_.LayOut(TextToInt(settings_.MonitorNumber), TextToInt(settings_.OffsetLeft),
                TextToInt(settings_.OffsetTop), TextToInt(settings_.TextMargin),
                TextToInt(settings_.DigitMargin), TextToInt(settings_.FontSize));
}

void Application::AdvanceStartByOneDay() {
  ApplyNewStart(NextDayStartTime(settings_.StartTime), "开播时间未能保存");
}

void Application::ApplyNewStart(std::string startTime, std::string failureNote) {
  settings_.StartTime = std::move(startTime);
  // The rows turn to the new start before anything else; a start still due for a later day moves
  // on in the same step.
  FollowScheduleChange();
  if (settingsWindow_) settingsWindow_->OnStartChanged(settings_.StartTime);
  const SettingKey& start = KeyOf(&Settings::StartTime);
  const ProfileWrite write{start.section, start.key, settings_.StartTime};
  configWriter_.Write(std::span(&write, 1), std::move(failureNote));
}

void Application::ShowCurrentReadouts() {
  // The window is shown once its creation is over: the rows are written now,
  // so that its first frame shows the time and the countdowns rather than
  // zeros. A start long past that the automatic move takes on is saved.
  OnClockTick(ClockTimer::Clock);
  if (FollowScheduleChange()) ApplyNewStart(settings_.StartTime);
}

bool Application::FollowScheduleChange() {
  const CountdownRefresh refresh = RefreshCountdown(Now(), CurrentSchedule(), kSystemZones);
  if (refresh.newStartTime) settings_.StartTime = *refresh.newStartTime;
  ShowStartRow(refresh.start);
  ShowEndRow(refresh.end);
  return refresh.newStartTime.has_value();
}

void Application::ShowStartRow(const StartTickResult& start) {
  started_ = start.started;
  clock_.SetLabelText(ClockControl::StartCaption, start.caption);
  clock_.SetLabelText(ClockControl::StartReadout, start.readout);
}

void Application::ShowEndRow(const EndRowUpdate& end) {
  clock_.SetTimerInterval(ClockTimer::End, end.endTimerRuns ? kTickMs : 0);
  if (end.readout) clock_.SetLabelText(ClockControl::EndReadout, *end.readout);
}

void Application::ReportConfigWriteFailure(std::string_view what) {
  if (reportingWriteFailure_) return;
  reportingWriteFailure_ = true;
  // Where there is another monitor, the message stays off the clock's.
  ui::ShowMessageOffAir(clock_.Hwnd(), clock_.Hwnd(),
                        settingsWindow_ ? settingsWindow_->Hwnd() : nullptr,
                        std::string(what) + "：无法写入配置文件\r\n" + Gbk(ConfigPath()) +
                            "\r\n\r\n请检查该文件是否只读、文件夹是否可写或磁盘是否已满。"
                            "配置文件保留了上次成功保存的内容。",
                        "保存失败", MB_OK | MB_ICONERROR);
  reportingWriteFailure_ = false;
}

Schedule Application::CurrentSchedule() const {
  Schedule schedule{settings_.StartTime, settings_.ProgrammeMinutes, settings_.AutoReset,
                    settings_.ResetWaitSeconds};
  if (rundownTarget_.shown) {
    // The rundown moves the rows from programme to programme; the one-day
    // move stays out of it.
    schedule.startTime = rundownStart_;
    schedule.autoReset.clear();
    schedule.lengthSeconds = rundownLength_;
  }
  return schedule;
}

const rundown::Rundown* Application::CurrentRundown() const {
  return rundown_ ? &*rundown_ : nullptr;
}

std::int64_t Application::RundownWait() const {
  return std::max<std::int64_t>(0, TextToInt(settings_.ResetWaitSeconds));
}

void Application::RemoveWriteLeftovers() {
  // A write cut off (the program killed, the power gone) can leave its new
  // file beside the old one; it is never read, and only one instance runs.
  for (const std::wstring& path : {ConfigPath(), rundown::RundownPath()}) {
    const std::wstring leftover = path + L".new";
    if (GetFileAttributesW(leftover.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    SetFileAttributesW(leftover.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(leftover.c_str())) ui::ReportFailedCall(L"DeleteFileW");
  }
}

void Application::LoadRundown() {
  // Read once on the window thread at start-up, as config.ini is, so that
  // the first frame already shows what is on air; the watcher takes over.
  const std::int64_t now = rundown::UnixNow();
  localZone_.Refresh(now);
  OnRundownReading(rundown::ReadRundownFile(rundown::RundownPath(), rundown::SystemCodec()));
}

void Application::OnRundownReading(rundown::FileReading reading) {
  using Kind = rundown::FileReading::Kind;
  // The program's own write is under way: the file is read again once it ends.
  if (rundownWrites_ > 0) return;
  switch (reading.kind) {
    case Kind::kMissing:
      if (!rundown_ && rundownStatus_.empty()) return;
      rundown_.reset();
      rundownLayout_ = {};
      rundownStatus_.clear();
      heldOccurrence_.reset();
      skipThrough_ = INT64_MIN;
      Retarget();
      RundownChanged();
      return;
    case Kind::kUnreadable:
      rundownStatus_ = reading.status;
      if (rundown_) rundownStatus_ += "仍使用上次读取的节目单。";
      RundownChanged();
      return;
    case Kind::kRead:
      break;
  }
  rundownStatus_ = std::move(reading.status);
  rundownLayout_ = std::move(reading.csv.layout);
  if (rundown_ && *rundown_ == reading.csv.rundown) {
    RundownChanged();
    return;
  }
  TakeRundown(std::move(reading.csv.rundown));
  RundownChanged();
}

void Application::TakeRundown(rundown::Rundown taken) {
  // "A change never moves the rows away from the programme on air unless its
  // own item was changed or removed."
  std::optional<rundown::Occurrence> keep;
  if (rundown_ && rundownTarget_.shown) {
    const rundown::Occurrence& shown = *rundownTarget_.shown;
    const std::int64_t now = rundown::UnixNow();
    if (now >= shown.startUnix && now <= shown.endUnix + RundownWait() &&
        shown.item < rundown_->items.size()) {
      const rundown::Item& item = rundown_->items[shown.item];
      const auto found = std::find(taken.items.begin(), taken.items.end(), item);
      if (found != taken.items.end()) {
        keep = shown;
        keep->item = static_cast<std::size_t>(found - taken.items.begin());
      }
    }
  }
  rundown_ = std::move(taken);
  heldOccurrence_ = keep;
  Retarget();
}

void Application::Retarget() {
  if (!rundown_) {
    SetTarget({});
    return;
  }
  const std::int64_t now = rundown::UnixNow();
  if (localZone_.RefreshDue(now)) localZone_.Refresh(now);
  const std::int64_t wait = RundownWait();
  if (heldOccurrence_ &&
      (now < heldOccurrence_->startUnix || now > heldOccurrence_->endUnix + wait)) {
    heldOccurrence_.reset();
  }
  if (!heldOccurrence_) {
    SetTarget(rundown::FindTarget(*rundown_, now, wait, localZone_, skipThrough_));
    return;
  }
  // The kept occurrence until its end and wait; the next is what follows its start.
  const rundown::Target after = rundown::FindTarget(
      *rundown_, now, wait, localZone_, std::max(skipThrough_, heldOccurrence_->startUnix));
  rundown::Target target;
  target.shown = heldOccurrence_;
  target.next = after.shown;
  target.onAir = now < heldOccurrence_->endUnix;
  const std::int64_t ends = heldOccurrence_->endUnix + wait + 1;
  target.validUntil = std::min(after.validUntil, target.onAir ? heldOccurrence_->endUnix : ends);
  SetTarget(target);
}

void Application::SetTarget(const rundown::Target& target) {
  const bool shownChanged = target.shown != rundownTarget_.shown;
  const bool changed = shownChanged || target.next != rundownTarget_.next ||
                       target.onAir != rundownTarget_.onAir;
  rundownTarget_ = target;
  if (!shownChanged) {
    if (changed) RundownChanged();
    return;
  }
  if (target.shown) {
    rundownStart_ = rundown::SlashFormAt(target.shown->startUnix, localZone_);
    rundownLength_ = std::max<std::int64_t>(0, target.shown->endUnix - target.shown->startUnix);
    // config.ini follows, so that the file read without the rundown (or by
    // an older version) shows the same programme: whole minutes, rounded up.
    const std::string minutes = std::to_string((rundownLength_ + 59) / 60);
    if (settings_.StartTime != rundownStart_ || settings_.ProgrammeMinutes != minutes) {
      settings_.StartTime = rundownStart_;
      settings_.ProgrammeMinutes = minutes;
      const SettingKey& start = KeyOf(&Settings::StartTime);
      const SettingKey& length = KeyOf(&Settings::ProgrammeMinutes);
      const ProfileWrite writes[] = {{start.section, start.key, settings_.StartTime},
                                     {length.section, length.key, settings_.ProgrammeMinutes}};
      // Not reported, as the automatic move is not: it would come back at
      // every programme.
      configWriter_.Write(writes, "");
      if (settingsWindow_) {
        settingsWindow_->OnStartChanged(settings_.StartTime);
        settingsWindow_->ShowSetting(&Settings::ProgrammeMinutes);
      }
    }
  } else {
    rundownStart_.clear();
    rundownLength_ = 0;
  }
  // The rows turn in this step. Without a target the settings' own schedule
  // is back, with its one-day move.
  if (clock_.Hwnd() && FollowScheduleChange()) ApplyNewStart(settings_.StartTime);
  RundownChanged();
}

void Application::ShowRundownOnPage() {
  if (!settingsWindow_ || !settingsWindow_->Hwnd()) return;
  const auto indexOf = [](const std::optional<rundown::Occurrence>& occurrence) {
    return occurrence ? std::optional<std::size_t>(occurrence->item) : std::nullopt;
  };
  const std::optional<std::size_t> onAir =
      rundownTarget_.onAir ? indexOf(rundownTarget_.shown) : std::nullopt;
  // Before a programme starts, the one the rows count down to is the next one;
  // once it has started (on air or in its wait), the one after it.
  const bool started =
      rundownTarget_.shown && rundownTarget_.shown->startUnix <= rundown::UnixNow();
  const std::optional<std::size_t> next =
      started ? indexOf(rundownTarget_.next) : indexOf(rundownTarget_.shown);
  settingsWindow_->ShowRundown(rundown_ ? *rundown_ : rundown::Rundown{}, onAir, next,
                               rundownStatus_);
}

void Application::UpdateNameLine() {
  if (!clock_.Hwnd()) return;
  if (!rundown_ || !IsFlagOn(settings_.NameLine)) {
    clock_.HideNameLine();
    return;
  }
  clock_.ShowNameLine(
      rundown::NameLineText(*rundown_, rundownTarget_, rundown::UnixNow(), localZone_));
}

void Application::RundownChanged() {
  UpdateNameLine();
  ShowRundownOnPage();
  if (onRundownChanged) onRundownChanged();
  if (controlPort_.Server() || controlPort_.Changing()) PublishSnapshot();
}

std::optional<rundown::LineProblem> Application::SaveRundown(
    rundown::Rundown saved, std::function<void(bool written)> done) {
  if (std::optional<rundown::LineProblem> problem = rundown::CheckRundown(saved)) return problem;
  const rundown::TextCodec& codec = rundown::SystemCodec();
  std::string bytes = rundown::WriteRundownCsv(saved, rundownLayout_, codec);
  // The form the file has once written, for the next write.
  rundownLayout_ = rundown::ReadRundownCsv(bytes, codec).layout;
  ++rundownWrites_;
  configWriter_.WriteFile(rundown::RundownPath(), std::move(bytes),
                          [this, done = std::move(done)](bool written) {
                            --rundownWrites_;
                            rundownStatus_ = written ? std::string()
                                                     : std::string(
                                                           "节目单未能写入文件，请检查该文件是否只读"
                                                           "或被其他程序占用；时钟仍按保存的节目单"
                                                           "运行。");
                            if (rundownWatcher_) rundownWatcher_->LookAgain();
                            RundownChanged();
                            if (done) done(written);
                          });
  rundownStatus_.clear();
  TakeRundown(std::move(saved));
  RundownChanged();
  return std::nullopt;
}

void Application::Supervise(DateTime now) {
  const Schedule schedule = CurrentSchedule();
  const SupervisorResult result = SupervisorTick(now, schedule, started_, kSystemZones);
  // A failed save of the automatic roll-over is not reported: it would come
  // back on every tick. The new start holds in memory all the same. The rows
  // follow the moved start at once.
  if (result.newStartTime) {
    ApplyNewStart(*result.newStartTime);
    return;
  }
  // An end timer started now runs its first tick at once, with the start
  // row's second, not a tenth later.
  const bool endRunning = clock_.TimerInterval(ClockTimer::End) != 0;
  ShowEndRow(EndRowAfterSupervisor(now, schedule, result, endRunning, false, kSystemZones));
}

namespace {

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t SystemMs() {
  const FILETIME now = SystemClockNow();
  const auto ticks =
      static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
  return ticks / 10000;
}

}  // namespace

void Application::OnClockStepped() {
  ++clockSteps_;
  if (syncLamp_) {
    syncLamp_->ClockChanged();
    lampState_ = LampState::Grey;
    lampOffsetMs_.reset();
    clock_.SetLabelColour(ClockControl::SyncLamp, LampColourOf(lampState_));
  }
  // The rows as the clock reads now, not at the timers' next turn; this tick
  // publishes them with the new count.
  OnClockTick(ClockTimer::Clock);
  if (rundown_) {
    localZone_.Refresh(rundown::UnixNow());
    Retarget();
  }
  if (FollowScheduleChange()) ApplyNewStart(settings_.StartTime);
  if (controlPort_.Server() || controlPort_.Changing()) PublishSnapshot();
}

void Application::OnClockTick(ClockTimer timer) {
  // A step of the PC clock that no one announced (the message may come late,
  // or never): the steady clock and the system clock moved apart.
  if (clockJumps_.Jumped(SteadyMs(), SystemMs())) OnClockStepped();
  // The rundown's target holds until its validUntil: one comparison a tick.
  if (rundown_ && rundown::UnixNow() >= rundownTarget_.validUntil) Retarget();
  // Each tick reads the clock once and the schedule afresh: the digits and
  // their colours come from the same reading.
  const SYSTEMTIME local = LocalClockNow();
  DateTime now = 0;
  CivilToDateTime(
      {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond}, now);
  switch (timer) {
    case ClockTimer::Clock:
      clock_.SetLabelText(ClockControl::BeijingReadout, ClockTickText(now));
      break;
    case ClockTimer::Start: {
      const bool wasStarted = started_;
      ShowStartRow(StartTick(now, CurrentSchedule()));
      // The caption turned: the end row follows in this step, whether or not
      // the supervisor's turn in this tenth has passed already.
      if (started_ != wasStarted) Supervise(now);
      break;
    }
    case ClockTimer::End: {
      const EndTickResult result = EndTick(now, CurrentSchedule(), kSystemZones);
      clock_.SetLabelText(ClockControl::EndReadout, result.readout);
      if (result.stop) clock_.SetTimerInterval(ClockTimer::End, 0);
      break;
    }
    case ClockTimer::Supervisor:
      Supervise(now);
      break;
    case ClockTimer::Count:
      break;
  }
  ApplyCues(timer, now, local.wMilliseconds);
  if (eventSender_) SendClockEvents(now);
  // OSC in's line follows its counts, which change only when datagrams come.
  if (oscServer_ && timer == ClockTimer::Clock && !(oscServer_->Counts() == oscState_.counts)) {
    ShowOscStatus();
  }
  // While the port changes too: a server just started answers with this tick.
  if (controlPort_.Server() || controlPort_.Changing()) PublishSnapshot();
}

void Application::ApplyCues(ClockTimer timer, DateTime now, int milliseconds) {
  const CueSettings settings = CueSettingsFrom(settings_.WarningSeconds, settings_.DangerSeconds,
                                               settings_.BlinkSeconds, settings_.Overtime);
  const ClockCues cues = DecideCues(now, milliseconds, CurrentSchedule(), settings, kSystemZones);
  shownCues_ = cues;
  clock_.SetLabelColour(ClockControl::StartReadout, ColourOf(cues.start.colour));
  clock_.SetLabelColour(ClockControl::EndReadout, ColourOf(cues.end.colour));
  // The caption takes the row's colour, without the blink.
  const Rgb endRow = cues.end.phase == RowPhase::Warning  ? kCueAmber
                     : cues.end.phase == RowPhase::Normal ? kCueGreen
                                                          : kCueRed;
  clock_.SetLabelColour(ClockControl::EndCaption, ColourOf(endRow));
  if (cues.end.text) {
    clock_.SetLabelText(ClockControl::EndReadout, *cues.end.text);
    overtimeShown_ = true;
  } else if (overtimeShown_) {
    // Overtime switched off, or the start moved on: the row as the end tick leaves it.
    overtimeShown_ = false;
    if (clock_.LabelText(ClockControl::EndReadout).starts_with('+')) {
      clock_.SetLabelText(ClockControl::EndReadout, "00:00:00");
    }
  }
  if (timer == ClockTimer::Clock) UpdateSyncLamp();
}

void Application::UpdateSyncLamp() {
  const bool on = IsFlagOn(settings_.SyncLamp);
  if (on && !syncLamp_) {
    syncLamp_ = std::make_unique<SyncLampService>(clock_.Hwnd());
    syncLamp_->onAnswer = [this](const NtpSample& sample) {
      lastNtp_ = NtpFiguresOf(sample);
      lampOffsetMs_ = lastNtp_->offsetMs;
    };
  }
  if (syncLamp_) {
    lampState_ = syncLamp_->Tick(on);
    clock_.SetLabelColour(ClockControl::SyncLamp, LampColourOf(lampState_));
  }
  if (on != lampShown_) {
    lampShown_ = on;
    clock_.SetControlVisible(ClockControl::SyncLamp, on);
  }
}

void Application::StartControlPort() {
  const std::wstring path = ConfigPath();
  remoteSettings_ =
      remote::LoadRemoteSettings([&path](std::string_view section, std::string_view key) {
        return ReadConfigValue(path, section, key);
      });
  controlPort_.onDone = [this](const remote::PortSwitch::Outcome& outcome) {
    ControlPortChanged(outcome);
  };
  if (settingsWindow_) {
    settingsWindow_->ShowRemoteSettings(remoteSettings_);
    settingsWindow_->onRemoteSave = [this](const RemotePortSettings& settings) {
      ChangeControlPort(settings);
    };
    settingsWindow_->checkEventTargets = [](std::string_view osc, std::string_view http)
        -> std::optional<EventTargetsRefusal> {
      std::optional<osc::TargetsProblem> problem = osc::EventTargetsProblem(osc, http);
      if (!problem) return std::nullopt;
      return EventTargetsRefusal{problem->httpField, std::move(problem->message)};
    };
    settingsWindow_->checkOscSources = [](std::string_view sources) {
      return osc::SenderListProblem(sources);
    };
  }
  // Events go out whether or not the port is on: the targets are the switch.
  ApplyEventTargets(remoteSettings_);
  // OSC in the same way: OSC端口 is its switch.
  ApplyOscIn(remoteSettings_);
  // A file without the section leaves the port closed, as it always was.
  if (remoteSettings_.enabled) ApplyControlPort(remoteSettings_);
}

void Application::ChangeControlPort(const remote::RemoteSettings& settings) {
  // Only a change of the port's own settings touches a running server.
  if (settings == remoteSettings_) return;
  const remote::RemoteSettings before = remoteSettings_;
  remoteSettings_ = settings;
  if (settings.eventOsc != before.eventOsc || settings.eventHttp != before.eventHttp) {
    ApplyEventTargets(settings);
  }
  if (settings.oscPort != before.oscPort || settings.oscSources != before.oscSources ||
      settings.lan != before.lan) {
    ApplyOscIn(settings);
  }
  if (SamePortSettings(before, settings)) return;
  // A new token or view key alone: the server takes them where it listens.
  // Closing and opening the port again could find it still held by the
  // connections just closed.
  remote::ControlServer* server = controlPort_.Server();
  if (server && before.enabled && settings.enabled && before.port == settings.port &&
      before.lan == settings.lan) {
    if (settings.token != before.token) server->SetToken(Utf8(Wide(settings.token)));
    if (settings.viewKey != before.viewKey) server->SetViewKey(Utf8(Wide(settings.viewKey)));
    return;
  }
  ApplyControlPort(settings);
}

void Application::ApplyControlPort(const remote::RemoteSettings& settings) {
  // Replies for changes the current server handed over no longer go out: it
  // is about to be stopped, its connections with it.
  if (repliesOpen_) *repliesOpen_ = false;
  repliesOpen_.reset();
  controlPortRefusal_ = 0;
  std::optional<remote::PortSwitch::Request> request;
  if (settings.enabled) {
    if (!remote::IsUsablePort(settings.port)) {
      controlPortRefusal_ = kFailureUnusablePort;
    } else if (!mailbox_.CreateDeferred(
                   [this](const remote::Change& change, remote::ChangeDone done) {
                     HandleRemoteChange(change, std::move(done));
                   })) {
      controlPortRefusal_ = kFailureNoMailbox;
    } else {
      PublishSnapshot();
      request = ControlPortRequest(settings);
    }
  }
  controlPortFailure_.clear();
  if (settingsWindow_) {
    settingsWindow_->ShowRemoteState({RemotePortPhase::Applying, settings.port, 0});
  }
  controlPort_.Apply(std::move(request));
}

remote::PortSwitch::Request Application::ControlPortRequest(
    const remote::RemoteSettings& settings) {
  auto open = std::make_shared<bool>(true);
  repliesOpen_ = open;
  // The token and the view key are compared with what requests carry, which
  // is UTF-8.
  const remote::ServerOptions options{settings.lan, static_cast<std::uint16_t>(settings.port),
                                      Utf8(Wide(settings.token)), Utf8(Wide(settings.viewKey))};
  // Called on the switch's worker thread: it only builds the server. The
  // functions it is given run on the server's thread.
  auto make = [this, open] {
    return std::make_unique<remote::ControlServer>(
        [this] { return snapshots_.Current(); },
        [this, open](const remote::Change& change, remote::Mailbox::Done done) {
          // The reply runs on the window thread, as does the flag's clearing.
          return mailbox_.Post(change, [open, done = std::move(done)](remote::ChangeReply reply) {
            if (*open) done(std::move(reply));
          });
        },
        remote::ReadLocalStamp, kSystemZones);
  };
  return {options, std::move(make)};
}

void Application::ControlPortChanged(const remote::PortSwitch::Outcome& outcome) {
  const int port = remoteSettings_.port;
  if (outcome.open) {
    controlPortFailure_.clear();
    if (settingsWindow_) settingsWindow_->ShowRemoteState({RemotePortPhase::Open, port, 0});
    return;
  }
  // No server runs now: the mailbox goes too, with letters still queued.
  mailbox_.Destroy();
  if (!remoteSettings_.enabled) {
    controlPortFailure_.clear();
    if (settingsWindow_) settingsWindow_->ShowRemoteState({RemotePortPhase::Off, port, 0});
    return;
  }
  // The clock runs on without the port; the page and the debug output say why.
  const int failure = controlPortRefusal_ ? controlPortRefusal_ : outcome.systemError;
  const RemotePortState state{RemotePortPhase::Failed, port, failure};
  controlPortFailure_ = RemoteStatusLine(state, "", false);
  if (settingsWindow_) settingsWindow_->ShowRemoteState(state);
  const std::wstring line = L"Vantrel: control port " + std::to_wstring(port) + L" not opened: " +
                            Wide(controlPortFailure_) + L" (" + Wide(outcome.error) + L", " +
                            std::to_wstring(outcome.systemError) + L")";
  OutputDebugStringW((line + L"\n").c_str());
}

void Application::StopControlPort() {
  if (repliesOpen_) *repliesOpen_ = false;
  repliesOpen_.reset();
  controlPort_.Close();
  mailbox_.Destroy();
}

void Application::HandleRemoteChange(const remote::Change& change, remote::ChangeDone done) {
  if (change.route == remote::Route::RundownSave) {
    SaveRemoteRundown(change, std::move(done));
    return;
  }
  done(CarryOutRemoteChange(change));
}

void Application::ApplyOscIn(const remote::RemoteSettings& settings) {
  StopOscIn();
  oscState_ = {};
  oscState_.port = settings.oscPort;
  oscState_.lan = settings.lan;
  if (settings.oscPort != 0) {
    // A list of config.ini that the page would refuse keeps OSC in off.
    const osc::ParsedSenderList senders = osc::ParseSenderList(settings.oscSources);
    oscState_.phase = osc::OscInPhase::Failed;
    if (!senders.list) {
      oscState_.phase = osc::OscInPhase::BadSources;
      oscState_.badEntry = senders.badEntry;
    } else if (!remote::IsUsablePort(settings.oscPort)) {
      oscState_.failure = kFailureUnusablePort;
    } else if (!oscMailbox_.CreateDeferred(
                   [this](const remote::Change& change, remote::ChangeDone done) {
                     HandleRemoteChange(change, std::move(done));
                   })) {
      oscState_.failure = kFailureNoMailbox;
    } else {
      // The hook runs on the receiver's thread; the mailbox outlives the
      // receiver (StopOscIn stops it first).
      auto server = std::make_unique<osc::OscServer>(
          [this](const remote::Change& change, remote::ChangeDone done) {
            return oscMailbox_.Post(change, std::move(done));
          });
      osc::OscServerOptions options;
      options.lan = settings.lan;
      options.port = static_cast<std::uint16_t>(settings.oscPort);
      options.senders = *senders.list;
      std::string error;
      int systemError = 0;
      if (server->Start(options, error, &systemError)) {
        oscServer_ = std::move(server);
        oscState_.phase = osc::OscInPhase::Open;
      } else {
        oscState_.failure = systemError;
        const std::wstring line = L"Vantrel: OSC port " + std::to_wstring(settings.oscPort) +
                                  L" not opened: " + Wide(error) + L" (" +
                                  std::to_wstring(systemError) + L")";
        OutputDebugStringW((line + L"\n").c_str());
      }
    }
  }
  if (!oscServer_) oscMailbox_.Destroy();
  ShowOscStatus();
}

void Application::StopOscIn() {
  if (oscServer_) oscServer_->Stop();
  oscServer_.reset();
  // What it handed over and the clock has not taken yet is dropped with it.
  oscMailbox_.Destroy();
}

void Application::ShowOscStatus() {
  if (oscServer_) oscState_.counts = oscServer_->Counts();
  if (settingsWindow_) settingsWindow_->ShowOscStatus(osc::OscStatusLine(oscState_));
}

void Application::ApplyEventTargets(const remote::RemoteSettings& settings) {
  // The old sender stops at once: what it still had queued is dropped.
  eventSender_.reset();
  eventDetector_.Reset();
  eventFailuresShown_ = 0;
  osc::EventTargetLists targets;
  // A list that config.ini holds and the page would refuse is not used; the
  // page says why.
  eventTargetsProblem_.clear();
  if (std::optional<osc::TargetsProblem> problem =
          osc::EventTargetsProblem(settings.eventOsc, settings.eventHttp)) {
    eventTargetsProblem_ = problem->message;
  }
  if (auto osc = osc::ParseOscTargets(settings.eventOsc); osc.targets) targets.osc = *osc.targets;
  if (auto http = osc::ParseHttpTargets(settings.eventHttp); http.targets) {
    targets.http = *http.targets;
  }
  if (!targets.osc.empty() || !targets.http.empty()) {
    eventSender_ = std::make_unique<osc::EventSender>(std::move(targets));
  }
  if (settingsWindow_) settingsWindow_->ShowEventFailure(eventTargetsProblem_);
}

void Application::SendClockEvents(DateTime now) {
  const Schedule schedule = CurrentSchedule();
  osc::EventObservation seen;
  seen.second = ToLinearSeconds(now);
  seen.start = schedule.startTime;
  seen.lengthSeconds = ProgrammeLengthSeconds(schedule);
  seen.started = started_;
  seen.ended =
      started_ && remote::FiguresOf(schedule, now, kSystemZones).phase == remote::Phase::Ended;
  seen.cues = shownCues_;
  for (const osc::ClockEvent& event : eventDetector_.Observe(seen)) {
    std::string name;
    if (rundown_ && rundownTarget_.shown && rundownTarget_.shown->item < rundown_->items.size()) {
      name = rundown_->items[rundownTarget_.shown->item].name;
    }
    eventSender_->Send(osc::FiguresFor(event, schedule, now, kSystemZones, std::move(name)));
  }
  // A new failure goes to the page; it stays there until the targets change.
  const std::uint64_t failures = eventSender_->Failures();
  if (failures != eventFailuresShown_) {
    eventFailuresShown_ = failures;
    const std::string failure = eventSender_->LastFailure();
    OutputDebugStringW((L"Vantrel: " + Wide(failure) + L"\n").c_str());
    if (settingsWindow_) settingsWindow_->ShowEventFailure(failure);
  }
}

void Application::PublishSnapshot() {
  auto snapshot = std::make_shared<remote::ClockSnapshot>();
  const auto shown = [this](ClockControl label) { return Utf8(Wide(clock_.LabelText(label))); };
  snapshot->beijingReadout = shown(ClockControl::BeijingReadout);
  snapshot->startCaption = shown(ClockControl::StartCaption);
  snapshot->startReadout = shown(ClockControl::StartReadout);
  snapshot->endReadout = shown(ClockControl::EndReadout);
  snapshot->schedule = CurrentSchedule();
  snapshot->clockShown = clock_.IsVisible();
  snapshot->ntp = lastNtp_;
  snapshot->cues = shownCues_;
  snapshot->cueSettings = CueSettingsFrom(settings_.WarningSeconds, settings_.DangerSeconds,
                                          settings_.BlinkSeconds, settings_.Overtime);
  if (lampShown_) snapshot->lamp = remote::LampFigures{LampColourName(lampState_), lampOffsetMs_};
  snapshot->clockSteps = clockSteps_;
  remote::SetProgramme(*snapshot, published_.get(), CurrentRundown(), RundownTarget(),
                       rundown::UnixNow(), kSystemZones);
  if (published_ && remote::SameShown(*published_, *snapshot)) return;
  published_ = snapshot;
  snapshots_.Publish(std::move(snapshot));
  if (remote::ControlServer* server = controlPort_.Server()) server->Notify();
}

remote::ChangeReply Application::CarryOutRemoteChange(const remote::Change& change) {
  using remote::Route;
  // The changed keys go to config.ini the way every other change goes: queued
  // for the writer thread, a failure reported on screen.
  const auto write = [this](std::initializer_list<std::string Settings::*> members,
                            std::string failureNote) {
    std::vector<ProfileWrite> writes;
    for (std::string Settings::*member : members) {
      const SettingKey& key = KeyOf(member);
      writes.push_back({key.section, key.key, settings_.*member});
    }
    configWriter_.Write(writes, std::move(failureNote));
  };
  const auto show = [this](std::string Settings::*member) {
    if (settingsWindow_) settingsWindow_->ShowSetting(member);
  };
  switch (change.route) {
    case Route::Start:
      ApplyNewStart(change.startTime, "开播时间未能保存");
      show(&Settings::StartTime);
      break;
    case Route::StartNextDay:
      NextDayStart();
      break;
    case Route::Length:
      settings_.ProgrammeMinutes = change.programmeMinutes;
      clock_.ScheduleChanged();
      show(&Settings::ProgrammeMinutes);
      write({&Settings::ProgrammeMinutes}, "节目时长未能保存");
      break;
    case Route::AutoReset:
      if (change.autoReset) settings_.AutoReset = std::string(FlagText(*change.autoReset));
      if (change.resetWait) settings_.ResetWaitSeconds = *change.resetWait;
      clock_.ScheduleChanged();
      show(&Settings::AutoReset);
      show(&Settings::ResetWaitSeconds);
      write({&Settings::AutoReset, &Settings::ResetWaitSeconds}, "自动重置设置未能保存");
      break;
    case Route::ClockShow:
      clock_.SetVisible(true);
      break;
    case Route::ClockHide:
      clock_.SetVisible(false);
      break;
    case Route::ClockToggle:
      ToggleClock();
      break;
    case Route::State:
    case Route::Feed:
    case Route::View:
    case Route::Rundown:
    case Route::RundownSave:
    case Route::Displays:
      break;
  }
  PublishSnapshot();
  return {};
}

void Application::SaveRemoteRundown(const remote::Change& change, remote::ChangeDone done) {
  if (!change.rundown) {
    done({400, "no rundown"});
    return;
  }
  // The reply waits for the write: 200 once the file holds the rundown.
  std::optional<rundown::LineProblem> problem = SaveRundown(*change.rundown, [done](bool written) {
    done(written ? remote::ChangeReply{}
                 : remote::ChangeReply{500, "the rundown could not be written to its file"});
  });
  if (problem) done({400, "line " + std::to_string(problem->line), std::move(*problem)});
}

}  // namespace vantrel
