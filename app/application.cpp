#include "app/application.h"

#include "app/single_instance.h"
#include "ui/text_win.h"
#include "hotkeys/hotkey_service.h"

#include "clock/date_time.h"
#include "clock/system_zones.h"
#include "config/config_file.h"
#include "config/config_path.h"
#include "remote/remote_settings.h"

namespace vantrel {

namespace {

constexpr char kZeroTime[] = "00:00:00";
constexpr UINT kTickMs = 100;

const SystemZoneConversions kSystemZones;

// Hotkey ids, in the order of registration.
enum HotkeyId : int { kExitKey = 1, kSettingsKey, kNextDayKey, kToggleClockKey };

template <void (Application::*action)()>
HotkeyAction Bind(Application* app) {
  return {[](void* context) { (static_cast<Application*>(context)->*action)(); }, app};
}

}  // namespace


Application::Application() {
  clock_.onCreated = [this] { OnClockCreated(); };
  clock_.onTick = [this](ClockTimer timer) { OnClockTick(timer); };
  clock_.onCloseRequest = [this] { ConfirmExit(); };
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
  StopControlPort();
}

void Application::OnClockCreated() {
  SingleInstanceGuard("Vantrel", "请勿重复运行程序。", MB_ICONINFORMATION);
  LoadSettings();
  ShowCurrentReadouts();
  // A combination another program holds stays without effect.
  HWND hwnd = clock_.Hwnd();
  RegisterGlobalHotkey(hwnd, MOD_ALT, 'Q', Bind<&Application::ConfirmExit>(this), kExitKey);
  RegisterGlobalHotkey(hwnd, MOD_ALT, 'S', Bind<&Application::ShowSettings>(this), kSettingsKey);
  RegisterGlobalHotkey(hwnd, MOD_ALT, 'R', Bind<&Application::NextDayStart>(this), kNextDayKey);
  RegisterGlobalHotkey(hwnd, MOD_ALT, 'C', Bind<&Application::ToggleClock>(this), kToggleClockKey);
  settingsWindow_ = std::make_unique<SettingsWindow>(settings_, clock_);
  settingsWindow_->onSaveFailed = [this](std::string_view what) {
    ReportConfigWriteFailure(what);
  };
  // The time page's local time turns with the clock's read-outs.
  settingsWindow_->AlignTimersToWallClock(true);
  settingsWindow_->Create(hwnd);
  StartControlPort();
}

void Application::ConfirmExit() {
  // One question at a time: a second Alt+Q while it is asked does nothing.
  if (confirmingExit_) return;
  confirmingExit_ = true;
  HWND owner = settingsWindow_ && settingsWindow_->IsVisible() ? settingsWindow_->Hwnd()
                                                               : clock_.Hwnd();
  const bool quit = ui::ShowMessage(owner, "确认退出？", "退出程序", MB_OKCANCEL) == IDOK;
  confirmingExit_ = false;
  if (!quit) return;
  StopControlPort();
  if (settingsWindow_) settingsWindow_->Destroy();
  clock_.Destroy();
}

void Application::ShowSettings() {
  if (settingsWindow_) settingsWindow_->SetVisible(true);
}

void Application::NextDayStart() {
  if (!AdvanceStartByOneDay()) ReportConfigWriteFailure("开播时间未能保存");
}

void Application::ToggleClock() { clock_.SetVisible(!clock_.IsVisible()); }

void Application::LoadSettings() {
  const std::wstring path = ConfigPath();
  settings_ = LoadSettingsFrom([&path](std::string_view section, std::string_view key) {
    return ReadConfigValue(path, section, key);
  });
  clock_.LayOut(TextToInt(settings_.MonitorNumber), TextToInt(settings_.OffsetLeft),
                TextToInt(settings_.OffsetTop),
                TextToInt(settings_.TextMargin), TextToInt(settings_.DigitMargin),
                TextToInt(settings_.FontSize));
}

bool Application::AdvanceStartByOneDay() {
  return ApplyNewStart(NextDayStartTime(settings_.StartTime));
}

bool Application::ApplyNewStart(std::string startTime) {
  settings_.StartTime = std::move(startTime);
  if (settingsWindow_) settingsWindow_->OnStartChanged(settings_.StartTime);
  const SettingKey& start = KeyOf(&Settings::StartTime);
  const bool saved = WriteConfigValue(ConfigPath(), start.section, start.key, settings_.StartTime);
  clock_.ResetEndCountdown();
  return saved;
}

void Application::ShowCurrentReadouts() {
  // The window is shown once its creation is over: each running tick runs
  // once now, so that its first frame shows the time and the countdowns
  // rather than zeros. A tick started by another one in the first pass (the
  // end tick, by the supervisor) runs in the second.
  bool ran[kClockTimerCount] = {};
  for (int pass = 0; pass < 2; ++pass) {
    for (int t = 0; t < kClockTimerCount; ++t) {
      if (ran[t] || clock_.TimerInterval(t) == 0) continue;
      ran[t] = true;
      OnClockTick(static_cast<ClockTimer>(t));
    }
  }
}

void Application::ReportConfigWriteFailure(std::string_view what) {
  if (reportingWriteFailure_) return;
  reportingWriteFailure_ = true;
  ui::ShowMessage(clock_.Hwnd(),
                  std::string(what) + "：无法写入配置文件\r\n" + Gbk(ConfigPath()) +
                      "\r\n\r\n请检查该文件是否只读、文件夹是否可写或磁盘是否已满。"
                      "配置文件保留了上次成功保存的内容。",
                  "保存失败", MB_OK | MB_ICONERROR);
  reportingWriteFailure_ = false;
}

Schedule Application::CurrentSchedule() const {
  return Schedule{settings_.StartTime, settings_.ProgrammeMinutes, settings_.AutoReset,
                  settings_.ResetWaitSeconds};
}

void Application::OnClockTick(ClockTimer timer) {
  // Each tick reads the clock once and the schedule afresh.
  const DateTime now = Now();
  switch (timer) {
    case ClockTimer::Clock:
      clock_.SetLabelText(ClockControl::BeijingReadout, ClockTickText(now));
      break;
    case ClockTimer::Start: {
      const StartTickResult result = StartTick(now, CurrentSchedule());
      started_ = result.started;
      clock_.SetLabelText(ClockControl::StartCaption, result.caption);
      clock_.SetLabelText(ClockControl::StartReadout, result.readout);
      break;
    }
    case ClockTimer::End: {
      const EndTickResult result = EndTick(now, CurrentSchedule(), kSystemZones);
      clock_.SetLabelText(ClockControl::EndReadout, result.readout);
      if (result.stop) clock_.SetTimerInterval(ClockTimer::End, 0);
      break;
    }
    case ClockTimer::Supervisor: {
      const SupervisorResult result = SupervisorTick(now, CurrentSchedule(), started_, kSystemZones);
      // A failed save of the automatic roll-over is not reported: it would
      // come back on every tick. The new start holds in memory all the same.
      if (result.newStartTime) ApplyNewStart(*result.newStartTime);
      if (result.endTimer == SupervisorResult::EndTimer::Run) {
        clock_.SetTimerInterval(ClockTimer::End, kTickMs);
      } else if (result.endTimer == SupervisorResult::EndTimer::Stop) {
        clock_.SetTimerInterval(ClockTimer::End, 0);
      }
      if (result.resetEndReadout) clock_.SetLabelText(ClockControl::EndReadout, kZeroTime);
      break;
    }
    case ClockTimer::Count:
      break;
  }
  if (controlPort_) PublishSnapshot();
}

void Application::StartControlPort() {
  const std::wstring path = ConfigPath();
  const remote::RemoteSettings options =
      remote::LoadRemoteSettings([&path](std::string_view section, std::string_view key) {
        return ReadConfigValue(path, section, key);
      });
  if (!options.enabled || controlPort_) return;
  std::string error;
  if (!remote::IsUsablePort(options.port)) {
    error = "port " + std::to_string(options.port) + " is not between 1 and 65535";
  } else if (!mailbox_.Create(
                 [this](const remote::Change& change) { return CarryOutRemoteChange(change); })) {
    error = "no mailbox window";
  } else {
    PublishSnapshot();
    controlPort_ = std::make_unique<remote::ControlServer>(
        [this] { return snapshots_.Current(); },
        [this](const remote::Change& change, remote::Mailbox::Done done) {
          return mailbox_.Post(change, std::move(done));
        },
        remote::ReadLocalStamp, kSystemZones);
    // The token is compared with what requests carry, which is UTF-8.
    const remote::ServerOptions server{options.lan, static_cast<std::uint16_t>(options.port),
                                       Utf8(Wide(options.token))};
    if (!controlPort_->Start(server, error)) controlPort_.reset();
  }
  if (controlPort_) {
    controlPortFailure_.clear();
    return;
  }
  // The clock runs on without the port; the failure stays for the settings.
  mailbox_.Destroy();
  controlPortFailure_ = error;
  const std::wstring line =
      L"Vantrel: control port " + std::to_wstring(options.port) + L" not opened: " + Wide(error);
  OutputDebugStringW((line + L"\n").c_str());
}

void Application::StopControlPort() {
  controlPort_.reset();
  mailbox_.Destroy();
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
  snapshots_.Publish(std::move(snapshot));
  if (controlPort_) controlPort_->Notify();
}

remote::ChangeReply Application::CarryOutRemoteChange(const remote::Change& change) {
  using remote::Route;
  const std::wstring path = ConfigPath();
  const auto write = [&path, this](std::initializer_list<std::string Settings::*> members) {
    std::vector<ProfileWrite> writes;
    for (std::string Settings::*member : members) {
      const SettingKey& key = KeyOf(member);
      writes.push_back({key.section, key.key, settings_.*member});
    }
    return WriteConfigValues(path, writes);
  };
  const auto show = [this](std::string Settings::*member) {
    if (settingsWindow_) settingsWindow_->ShowSetting(member);
  };
  bool saved = true;
  switch (change.route) {
    case Route::Start:
      saved = ApplyNewStart(change.startTime);
      show(&Settings::StartTime);
      break;
    case Route::StartNextDay:
      saved = AdvanceStartByOneDay();
      break;
    case Route::Length:
      settings_.ProgrammeMinutes = change.programmeMinutes;
      clock_.ResetEndCountdown();
      show(&Settings::ProgrammeMinutes);
      saved = write({&Settings::ProgrammeMinutes});
      break;
    case Route::AutoReset:
      if (change.autoReset) settings_.AutoReset = std::string(FlagText(*change.autoReset));
      if (change.resetWait) settings_.ResetWaitSeconds = *change.resetWait;
      show(&Settings::AutoReset);
      show(&Settings::ResetWaitSeconds);
      saved = write({&Settings::AutoReset, &Settings::ResetWaitSeconds});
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
      break;
  }
  PublishSnapshot();
  if (!saved) return {500, "config.ini could not be written; the change holds until restart"};
  return {};
}

}  // namespace vantrel
