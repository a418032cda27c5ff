#include "settings/settings_window.h"

#include <shellapi.h>
#include <shlobj.h>

#include "app/application.h"
#include "clock/clock_window.h"
#include "clock/date_time.h"
#include "config/config_file.h"
#include "monitors/monitor_enum.h"
#include "monitors/monitor_window.h"
#include "settings/start_time.h"


namespace vantrel {

using namespace settings_form;

namespace {
constexpr UINT kNtpResultMessage = WM_APP + 1;
}  // namespace

SettingsWindow::SettingsWindow(Settings& settings, ClockWindow& clock)
    : ui::Form(settings_form::kForm), settings_(settings), clock_(clock) {}

void SettingsWindow::OnCreated() {
  networkTime_ = std::make_unique<TimePageClock>(Hwnd(), kNtpResultMessage);
  SetTimerInterval(时钟1, kForm.timers[时钟1].intervalMs);
  SelectPage(选择夹1, kSchedulePage);
  PopulateSettingsWindow();
}

void SettingsWindow::PopulateSettingsWindow() {
  SetText(编辑框2, settings_.ProgrammeMinutes);
  SetText(编辑框1, settings_.StartTime);
  const DateTime start = ParseDateTime(settings_.StartTime);
  const DateTime day = DatePart(start);
  SetDate(日期框1, Year(day), Month(day), Day(day));
  SetText(编辑框5, std::to_string(Hour(start)));
  SetText(编辑框6, std::to_string(Minute(start)));
  SetText(编辑框7, std::to_string(Second(start)));
  SetText(编辑框10, std::to_string(settings_.OffsetLeft));
  SetText(编辑框11, std::to_string(settings_.OffsetTop));
  SetText(编辑框12, settings_.ResetWaitSeconds);
  SetChecked(选择框1, IsFlagOn(settings_.AutoReset));
  SetSliderPosition(滑块条1, TextToInt(settings_.TextMargin));
  SetSliderPosition(滑块条2, TextToInt(settings_.DigitMargin));
  SetSliderPosition(滑块条3, TextToInt(settings_.FontSize));

  const int count = CountMonitors();
  std::string lines;
  for (int i = 1; i <= count; ++i) {
    const MonitorMode mode = QueryMonitorMode(i - 1);
    const std::string name = "显示器" + std::to_string(i);
    lines += name + ":" + std::to_string(mode.width) + "*" + std::to_string(mode.height) + "\r\n";
    AddItem(组合框1, name, i);
  }
  SetText(编辑框9, lines);
  const std::string wanted = "显示器" + settings_.MonitorNumber;
  for (int item = 0; item < ItemCount(组合框1); ++item) {
    if (ItemText(组合框1, item) == wanted) {
      SelectItem(组合框1, item);
      break;
    }
  }
}

void SettingsWindow::OnStartChanged(const std::string& startTime) {
  const DateTime day = DatePart(ParseDateTime(startTime));
  SetDate(日期框1, Year(day), Month(day), Day(day));
}

void SettingsWindow::ComposeStartTime() {
  const TimeFields typed{Text(编辑框5), Text(编辑框6), Text(编辑框7)};
  TimeFields wrapped = typed;
  if (WrapTimeFields(wrapped)) {
    // Each replacement is a text change of its own and composes again.
    if (wrapped.second != typed.second) SetText(编辑框7, wrapped.second);
    if (wrapped.minute != Text(编辑框6)) SetText(编辑框6, wrapped.minute);
    if (wrapped.hour != Text(编辑框5)) SetText(编辑框5, wrapped.hour);
  }
  int year = 0, month = 0, day = 0;
  GetDate(日期框1, year, month, day);
  const TimeFields now{Text(编辑框5), Text(编辑框6), Text(编辑框7)};
  const std::string composed = ComposeStartText(year, month, day, now);
  if (Text(编辑框1) != composed) SetText(编辑框1, composed);
}

void SettingsWindow::StepTimeField(settings_form::Control field, int step) {
  SetText(field, SteppedFieldText(Text(field), step));
}

int SettingsWindow::SelectedMonitorNumber() const {
  const int item = SelectedItem(组合框1);
  return item < 0 ? 0 : ItemValue(组合框1, item);
}

void SettingsWindow::ApplyDisplayTuning() {
  clock_.LayOut(SelectedMonitorNumber(), TextToInt(Text(编辑框10)), TextToInt(Text(编辑框11)),
                SliderPosition(滑块条1), SliderPosition(滑块条2), SliderPosition(滑块条3));
}

void SettingsWindow::SaveSettings() {
  settings_.ProgrammeMinutes = Text(编辑框2);
  settings_.StartTime = Text(编辑框1);
  clock_.ResetEndCountdown();
  settings_.ResetWaitSeconds = Text(编辑框12);
  SetVisible(false);
  settings_.AutoReset = std::string(FlagText(Checked(选择框1)));

  SaveInputs inputs;
  inputs.StartTime = Text(编辑框1);
  inputs.ProgrammeMinutes = Text(编辑框2);
  inputs.MonitorNumber = SelectedMonitorNumber();
  inputs.OffsetLeft = Text(编辑框10);
  inputs.OffsetTop = Text(编辑框11);
  inputs.AutoReset = Checked(选择框1);
  inputs.ResetWaitSeconds = Text(编辑框12);
  inputs.TextMargin = SliderPosition(滑块条1);
  inputs.DigitMargin = SliderPosition(滑块条2);
  inputs.FontSize = SliderPosition(滑块条3);
  // All keys go to the file in one replacement: one flush to disk instead of
  // ten, so the clock does not stall, and never a half-saved set.
  const std::wstring path = ConfigPath();
  const std::vector<ProfileWrite> writes = SaveWrites(inputs);
  const bool saved = WriteConfigValues(path, writes);
  ApplyDisplayTuning();
  if (!saved) {
    ReportConfigWriteFailure(clock_.Hwnd(), "参数未能保存");
  }
}

void SettingsWindow::OnTimer(int timer) {
  if (timer == 时钟1) TimePageTick();
}

void SettingsWindow::TimePageTick() {
  SetText(标签3, FormatDateTime(Now()));
  // The servers are asked only while the time page is on screen.
  const bool pageShown = IsVisible() && SelectedPage(选择夹1) == kTimePage;
  if (networkTime_) SetText(标签4, networkTime_->Tick(pageShown));
}

void SettingsWindow::OnEvent(int index, ui::Event event, int arg) {
  switch (index) {
    case 编辑框5:
    case 编辑框6:
    case 编辑框7:
      if (event == ui::Event::TextChanged) ComposeStartTime();
      break;
    case 日期框1:
      if (event == ui::Event::DateChanged) ComposeStartTime();
      break;
    case 调节器1:
      if (event == ui::Event::SpinnerPressed) StepTimeField(编辑框5, arg);
      break;
    case 调节器2:
      if (event == ui::Event::SpinnerPressed) StepTimeField(编辑框6, arg);
      break;
    case 调节器3:
      if (event == ui::Event::SpinnerPressed) StepTimeField(编辑框7, arg);
      break;
    case 滑块条1:
    case 滑块条2:
    case 滑块条3:
      if (event == ui::Event::SliderMoved) ApplyDisplayTuning();
      break;
    case 按钮1:
      if (event == ui::Event::Clicked) SaveSettings();
      break;
    case 按钮2:
      if (event == ui::Event::Clicked && networkTime_) networkTime_->SyncPcClock();
      break;
    case 按钮3:
      if (event == ui::Event::Clicked && InstallClockFont()) clock_.RefreshFonts();
      break;
    case 按钮4:
      if (event == ui::Event::Clicked) OpenMonitorWindow(*this);
      break;
    case 标签7:
      if (event == ui::Event::MousePressed) OpenMakerPage();
      break;
    default:
      break;
  }
}

bool SettingsWindow::OnMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
  if (msg == kNtpResultMessage) {
    if (networkTime_) networkTime_->OnResult();
    result = 0;
    return true;
  }
  if (msg == WM_DESTROY) networkTime_.reset();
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
  const std::wstring source = ui::ProgramDirectory() + L"/digifaw.ttf";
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
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, kFontsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(registered.c_str()),
                   static_cast<DWORD>((registered.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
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
