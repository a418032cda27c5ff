#include "settings/settings_window.h"

#include <shellapi.h>
#include <shlobj.h>

#include "clock/clock_window.h"
#include "clock/date_time.h"
#include "config/config_file.h"
#include "config/config_path.h"
#include "monitors/monitor_enum.h"
#include "monitors/monitor_window.h"
#include "monitors/placement.h"
#include "settings/start_time.h"
#include "ui/owned.h"

namespace vantrel {

namespace {

using enum SettingsControl;

constexpr UINT kNtpResultMessage = WM_APP + 1;

// How a setting shows in the window.
enum class Shown {
  Text,     // an edit box, verbatim
  Number,   // an edit box, as its leading integer
  Flag,     // a check box
  Slider,   // a slider's position
  Monitor,  // the monitor list's selection, by number
  Start,    // the date picker and the three time fields
};

struct SettingControl {
  std::string Settings::*member;
  SettingsControl control;
  Shown shown;
};

// Each setting's place in the window.
constexpr SettingControl kSettingControls[] = {
    {&Settings::StartTime, ComposedStart, Shown::Start},
    {&Settings::ProgrammeMinutes, ProgrammeMinutes, Shown::Text},
    {&Settings::MonitorNumber, Monitor, Shown::Monitor},
    {&Settings::OffsetLeft, OffsetLeft, Shown::Number},
    {&Settings::OffsetTop, OffsetTop, Shown::Number},
    {&Settings::AutoReset, AutoReset, Shown::Flag},
    {&Settings::ResetWaitSeconds, ResetWait, Shown::Text},
    {&Settings::TextMargin, TextMargin, Shown::Slider},
    {&Settings::DigitMargin, DigitMargin, Shown::Slider},
    {&Settings::FontSize, FontSize, Shown::Slider},
};
static_assert(std::size(kSettingControls) == std::size(kSettingKeys));

std::string MonitorName(std::string_view number) { return "显示器" + std::string(number); }

}  // namespace

SettingsWindow::SettingsWindow(Settings& settings, ClockWindow& clock)
    : ui::Form(settings_form::kForm), settings_(settings), clock_(clock) {}

void SettingsWindow::OnCreated() {
  const HWND self = Hwnd();
  // "NTP校时" says why it left the clock alone.
  const auto tell = [self](const std::string& text) {
    ui::ShowMessage(self, text, "NTP校时", MB_OK | MB_ICONWARNING);
  };
  networkTime_ = std::make_unique<TimePageClock>(self, kNtpResultMessage, BuiltInServers(),
                                                 SetSystemClockUtc, tell);
  SetTimerInterval(SettingsTimer::TimePage,
                   settings_form::kForm.timers[static_cast<int>(SettingsTimer::TimePage)].intervalMs);
  SelectPage(Pages, static_cast<int>(SettingsPage::Schedule));
  PopulateSettingsWindow();
}

void SettingsWindow::FillMonitorList() {
  const int count = CountMonitors();
  std::string lines;
  for (int i = 1; i <= count; ++i) {
    const MonitorMode mode = QueryMonitorMode(i - 1);
    const std::string name = MonitorName(std::to_string(i));
    lines += name + ":" + std::to_string(mode.width) + "*" + std::to_string(mode.height) + "\r\n";
    AddItem(Monitor, name, i);
  }
  SetText(MonitorList, lines);
}

void SettingsWindow::PopulateSettingsWindow() {
  FillMonitorList();
  for (const SettingControl& field : kSettingControls) {
    const std::string& value = settings_.*field.member;
    switch (field.shown) {
      case Shown::Text:
        SetText(field.control, value);
        break;
      case Shown::Number:
        SetText(field.control, std::to_string(TextToInt(value)));
        break;
      case Shown::Flag:
        SetChecked(field.control, IsFlagOn(value));
        break;
      case Shown::Slider:
        SetSliderPosition(field.control, TextToInt(value));
        break;
      case Shown::Monitor:
        for (int item = 0; item < ItemCount(field.control); ++item) {
          if (ItemText(field.control, item) == MonitorName(value)) {
            SelectItem(field.control, item);
            break;
          }
        }
        break;
      case Shown::Start:
        ShowStart(value);
        break;
    }
  }
}

Settings SettingsWindow::SettingsShown() const {
  Settings shown;
  for (const SettingControl& field : kSettingControls) {
    std::string& value = shown.*field.member;
    switch (field.shown) {
      case Shown::Text:
      case Shown::Number:
        value = Text(field.control);
        break;
      case Shown::Flag:
        value = FlagText(Checked(field.control));
        break;
      case Shown::Slider:
        value = std::to_string(SliderPosition(field.control));
        break;
      case Shown::Monitor:
        value = std::to_string(SelectedMonitorNumber());
        break;
      case Shown::Start:
        value = composedStart_;
        break;
    }
  }
  return shown;
}

void SettingsWindow::ShowStart(const std::string& startTime) {
  SetComposedStart(startTime);
  const DateTime start = ParseDateTime(startTime);
  const DateTime day = DatePart(start);
  // Each of these composes the start afresh.
  SetDate(StartDate, Year(day), Month(day), Day(day));
  SetText(StartHour, std::to_string(Hour(start)));
  SetText(StartMinute, std::to_string(Minute(start)));
  SetText(StartSecond, std::to_string(Second(start)));
}

void SettingsWindow::SetComposedStart(std::string composed) {
  if (composed == composedStart_) return;
  composedStart_ = std::move(composed);
  // The hidden box shows it to accessibility tools and test probes.
  SetText(ComposedStart, composedStart_);
}

void SettingsWindow::OnStartChanged(const std::string& startTime) {
  const DateTime day = DatePart(ParseDateTime(startTime));
  SetDate(StartDate, Year(day), Month(day), Day(day));
}

void SettingsWindow::ShowSetting(std::string Settings::*member) {
  for (const SettingControl& field : kSettingControls) {
    if (field.member != member) continue;
    const std::string& value = settings_.*field.member;
    switch (field.shown) {
      case Shown::Text:
        SetText(field.control, value);
        break;
      case Shown::Number:
        SetText(field.control, std::to_string(TextToInt(value)));
        break;
      case Shown::Flag:
        SetChecked(field.control, IsFlagOn(value));
        break;
      case Shown::Slider:
        SetSliderPosition(field.control, TextToInt(value));
        break;
      case Shown::Start:
        ShowStart(value);
        break;
      case Shown::Monitor:
        break;  // the list shows the monitors there are
    }
  }
}

void SettingsWindow::ComposeStartTime() {
  const TimeFields typed{Text(StartHour), Text(StartMinute), Text(StartSecond)};
  TimeFields wrapped = typed;
  if (WrapTimeFields(wrapped)) {
    // Each replacement is a text change of its own and composes again.
    if (wrapped.second != typed.second) SetText(StartSecond, wrapped.second);
    if (wrapped.minute != Text(StartMinute)) SetText(StartMinute, wrapped.minute);
    if (wrapped.hour != Text(StartHour)) SetText(StartHour, wrapped.hour);
  }
  int year = 0, month = 0, day = 0;
  GetDate(StartDate, year, month, day);
  const TimeFields now{Text(StartHour), Text(StartMinute), Text(StartSecond)};
  SetComposedStart(ComposeStartText(year, month, day, now));
}

void SettingsWindow::StepTimeField(SettingsControl field, int step) {
  SetText(field, SteppedFieldText(Text(field), step));
}

int SettingsWindow::SelectedMonitorNumber() const {
  const int item = SelectedItem(Monitor);
  return item < 0 ? 0 : ItemValue(Monitor, item);
}

void SettingsWindow::ApplyDisplayTuning() {
  clock_.LayOut(SelectedMonitorNumber(), TextToInt(Text(OffsetLeft)), TextToInt(Text(OffsetTop)),
                SliderPosition(TextMargin), SliderPosition(DigitMargin), SliderPosition(FontSize));
}

void SettingsWindow::SaveSettings() {
  settings_ = SettingsShown();
  clock_.ResetEndCountdown();
  SetVisible(false);
  // All keys go to the file in one replacement: one flush to disk instead of
  // ten, so the clock does not stall, and never a half-saved set.
  const bool saved = WriteConfigValues(ConfigPath(), SaveWrites(settings_));
  ApplyDisplayTuning();
  if (!saved && onSaveFailed) onSaveFailed("参数未能保存");
}

void SettingsWindow::OnTimer(int timer) {
  if (static_cast<SettingsTimer>(timer) == SettingsTimer::TimePage) TimePageTick();
}

void SettingsWindow::TimePageTick() {
  SetText(LocalTime, FormatDateTime(Now()));
  // The servers are asked only while the time page is on screen.
  const bool pageShown =
      IsVisible() && SelectedPage(Pages) == static_cast<int>(SettingsPage::Time);
  if (!networkTime_) return;
  // Until the first query ends the labels keep their creation text.
  const TimePageClock::Texts texts = networkTime_->Tick(pageShown);
  if (texts.beijing) SetText(BeijingTime, *texts.beijing);
  if (texts.sample) SetText(ClockOffsetLabel, *texts.sample);
}

void SettingsWindow::OnEvent(int index, ui::Event event, int arg) {
  switch (static_cast<SettingsControl>(index)) {
    case StartHour:
    case StartMinute:
    case StartSecond:
      if (event == ui::Event::TextChanged) ComposeStartTime();
      break;
    case StartDate:
      if (event == ui::Event::DateChanged) ComposeStartTime();
      break;
    case StartHourSpin:
      if (event == ui::Event::SpinnerPressed) StepTimeField(StartHour, arg);
      break;
    case StartMinuteSpin:
      if (event == ui::Event::SpinnerPressed) StepTimeField(StartMinute, arg);
      break;
    case StartSecondSpin:
      if (event == ui::Event::SpinnerPressed) StepTimeField(StartSecond, arg);
      break;
    case TextMargin:
    case DigitMargin:
    case FontSize:
      if (event == ui::Event::SliderMoved) ApplyDisplayTuning();
      break;
    case SaveButton:
      if (event == ui::Event::Clicked) SaveSettings();
      break;
    case SyncButton:
      if (event == ui::Event::Clicked && networkTime_) networkTime_->SyncPcClock();
      break;
    case InstallFontButton:
      if (event == ui::Event::Clicked && InstallClockFont()) clock_.RefreshFonts();
      break;
    case ArrangeButton:
      if (event == ui::Event::Clicked) {
        OpenMonitorWindow(Hwnd(), [this](int left, int top) {
          SetText(OffsetLeft, OffsetText(left));
          SetText(OffsetTop, OffsetText(top));
        });
      }
      break;
    case Credits:
      if (event == ui::Event::MousePressed) OpenMakerPage();
      break;
    default:
      break;
  }
}

void SettingsWindow::OnDestroyed() {
  // The network queries end with the window they report to.
  networkTime_.reset();
}

bool SettingsWindow::OnMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
  if (msg == kNtpResultMessage) {
    if (networkTime_) networkTime_->OnResult();
    result = 0;
    return true;
  }
  if (msg == WM_CLOSE) {
    // Alt+F4 on the settings window hides it, as "保存" does, without saving;
    // Alt+S brings it back. Only Alt+Q ends the program.
    SetVisible(false);
    result = 0;
    return true;
  }
  return false;
}

bool InstallClockFont() {
  const std::wstring source = ui::ProgramDirectory() + L"\\digifaw.ttf";
  if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  constexpr wchar_t kFontsKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
  constexpr wchar_t kValueName[] = L"DigifaceWide (TrueType)";
  const bool admin = IsUserAnAdmin() != FALSE;
  wchar_t folder[MAX_PATH] = {};
  std::wstring target;
  std::wstring registered;
  HKEY root = nullptr;
  if (admin && SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, 0, folder))) {
    target = std::wstring(folder) + L"\\digifaw.ttf";
    registered = L"digifaw.ttf";
    root = HKEY_LOCAL_MACHINE;
  } else if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                        0, folder))) {
    // Per-user fonts (Windows 10 1809 and later): no administrator needed.
    const std::wstring fonts = std::wstring(folder) + L"\\Microsoft\\Windows\\Fonts";
    SHCreateDirectoryExW(nullptr, fonts.c_str(), nullptr);
    target = fonts + L"\\digifaw.ttf";
    registered = target;
    root = HKEY_CURRENT_USER;
  } else {
    return false;
  }
  // A copy already in place may be in use; the face is then there already.
  if (!CopyFileW(source.c_str(), target.c_str(), FALSE) &&
      GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return false;
  }
  ui::RegistryKey key;
  if (RegCreateKeyExW(root, kFontsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(),
                      nullptr) == ERROR_SUCCESS) {
    RegSetValueExW(key.Get(), kValueName, 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(registered.c_str()),
                   static_cast<DWORD>((registered.size() + 1) * sizeof(wchar_t)));
  }
  const bool added = AddFontResourceW(target.c_str()) > 0;
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored);
  return added;
}

void OpenMakerPage() {
  ShellExecuteW(nullptr, L"open", VANTREL_MAKER_URL, nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace vantrel
