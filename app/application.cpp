#include "app/application.h"

#include "clock/date_time.h"
#include "config/config_file.h"

namespace vantrel {

namespace {

constexpr char kZeroTime[] = "00:00:00";
constexpr UINT kTickMs = 100;

// Unix seconds through the platform's file times, with the offset in force now.
class SystemZones : public ZoneConversions {
 public:
  std::int64_t ToUnix(DateTime value) const override { return ToUnixSeconds(value); }
  DateTime FromUnix(std::int64_t seconds) const override { return FromUnixSeconds(seconds); }
};

const SystemZones kSystemZones;

}  // namespace

std::wstring ConfigPath() { return ui::ProgramDirectory() + L"/config.ini"; }

Application::Application() {
  clock_.onCreated = [this] { OnClockCreated(); };
  clock_.onTick = [this](clock_form::Timer timer) { OnClockTick(timer); };
  clock_.AlignTimersToWallClock(true);
}

void Application::Run() {
  if (!clock_.Create(nullptr)) return;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Application::OnClockCreated() { LoadSettings(); }

void Application::LoadSettings() {
  const std::wstring path = ConfigPath();
  settings_ = LoadSettingsFrom([&path](std::string_view section, std::string_view key) {
    return ReadConfigValue(path, section, key);
  });
  clock_.LayOut(TextToInt(settings_.MonitorNumber), settings_.OffsetLeft, settings_.OffsetTop,
                TextToInt(settings_.TextMargin), TextToInt(settings_.DigitMargin),
                TextToInt(settings_.FontSize));
}

bool Application::AdvanceStartByOneDay() {
  return ApplyNewStart(NextDayStartTime(settings_.StartTime));
}

bool Application::ApplyNewStart(std::string startTime) {
  settings_.StartTime = std::move(startTime);
  const bool saved = WriteConfigValue(ConfigPath(), kScheduleSection, kStartTimeKey,
                                      settings_.StartTime);
  clock_.SetLabelText(clock_form::结束计时, kZeroTime);
  return saved;
}

Schedule Application::CurrentSchedule() const {
  return Schedule{settings_.StartTime, settings_.ProgrammeMinutes, settings_.AutoReset,
                  settings_.ResetWaitSeconds};
}

void Application::OnClockTick(clock_form::Timer timer) {
  // Each tick reads the clock once and the schedule afresh.
  const DateTime now = Now();
  switch (timer) {
    case clock_form::时钟1:
      clock_.SetLabelText(clock_form::北京时间, ClockTickText(now));
      break;
    case clock_form::时钟2: {
      const StartTickResult result = StartTick(now, CurrentSchedule());
      clock_.SetLabelText(clock_form::标签2, result.caption);
      clock_.SetLabelText(clock_form::开播计时, result.readout);
      break;
    }
    case clock_form::时钟3: {
      const EndTickResult result = EndTick(now, CurrentSchedule(), kSystemZones);
      clock_.SetLabelText(clock_form::结束计时, result.readout);
      if (result.stop) clock_.SetTimerInterval(clock_form::时钟3, 0);
      break;
    }
    case clock_form::时钟4: {
      const bool started = clock_.LabelText(clock_form::标签2) == kCountingUpCaption;
      const SupervisorResult result = SupervisorTick(now, CurrentSchedule(), started, kSystemZones);
      // A failed save of the automatic roll-over is not reported: it would
      // come back on every tick. The new start holds in memory all the same.
      if (result.newStartTime) ApplyNewStart(*result.newStartTime);
      if (result.endTimer == SupervisorResult::EndTimer::Run) {
        clock_.SetTimerInterval(clock_form::时钟3, kTickMs);
      } else if (result.endTimer == SupervisorResult::EndTimer::Stop) {
        clock_.SetTimerInterval(clock_form::时钟3, 0);
      }
      if (result.resetEndReadout) clock_.SetLabelText(clock_form::结束计时, kZeroTime);
      break;
    }
    default:
      break;
  }
}

}  // namespace vantrel
