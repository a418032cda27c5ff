#include "settings/settings_window.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <thread>

#include "clock/clock_window.h"
#include "clock/date_time.h"
#include "monitors/monitor_enum.h"
#include "monitors/monitor_window.h"
#include "monitors/placement.h"
#include "settings/monitor_choice.h"
#include "settings/reminder_page.h"
#include "settings/remote_page.h"
#include "settings/remote_page_win.h"
#include "settings/rundown_page.h"
#include "settings/rundown_page_win.h"
#include "settings/start_time.h"
#include "settings/typed_fields.h"
#include "ui/debug_report.h"
#include "ui/message_box_win.h"
#include "ui/owned.h"
#include "ui/text_win.h"

namespace vantrel {

namespace {

using enum SettingsControl;

constexpr UINT kNtpResultMessage = WM_APP + 1;
// The font install's answer; wParam the FontInstall.
constexpr UINT kFontInstalledMessage = WM_APP + 2;
// "导入" and "导出" have their answer; lParam a RundownImport* or RundownExport*.
constexpr UINT kRundownImportedMessage = WM_APP + 3;
constexpr UINT kRundownExportedMessage = WM_APP + 4;
// The message boxes of the "节目单" page's buttons.
constexpr char kRundownTitle[] = "节目单";

// How a setting shows in the window.
enum class Shown {
  Text,     // an edit box, verbatim
  Whole,    // an edit box holding a whole number: shown as stored, saved as the
            // clock reads it (full-width digits as digits, no spaces around)
  Number,   // an edit box, as its leading integer
  Offset,   // an edit box holding a whole number that may be negative: shown as
            // its leading integer, saved as the clock reads it (as Whole)
  Flag,     // a check box
  Slider,   // a slider's position
  Monitor,  // the monitor list's selection, by number
  Start,    // the date picker and the three time fields
  // An optional setting, left out of config.ini until set (OptionalSettingToSave).
  OptionalNumber,  // an edit box, verbatim
  OptionalFlag,    // a check box
};

struct SettingControl {
  std::string Settings::*member;
  SettingsControl control;
  Shown shown;
};

// Each setting's place in the window.
constexpr SettingControl kSettingControls[] = {
    {&Settings::StartTime, ComposedStart, Shown::Start},
    {&Settings::ProgrammeMinutes, ProgrammeMinutes, Shown::Whole},
    {&Settings::MonitorNumber, Monitor, Shown::Monitor},
    {&Settings::OffsetLeft, OffsetLeft, Shown::Offset},
    {&Settings::OffsetTop, OffsetTop, Shown::Offset},
    // A file without the automatic move stays without it while it is off.
    {&Settings::AutoReset, AutoReset, Shown::OptionalFlag},
    {&Settings::ResetWaitSeconds, ResetWait, Shown::Whole},
    {&Settings::TextMargin, TextMargin, Shown::Slider},
    {&Settings::DigitMargin, DigitMargin, Shown::Slider},
    {&Settings::FontSize, FontSize, Shown::Slider},
    {&Settings::WarningSeconds, WarningSeconds, Shown::OptionalNumber},
    {&Settings::DangerSeconds, DangerSeconds, Shown::OptionalNumber},
    {&Settings::BlinkSeconds, BlinkSeconds, Shown::OptionalNumber},
    {&Settings::Overtime, Overtime, Shown::OptionalFlag},
    {&Settings::SyncLamp, SyncLamp, Shown::OptionalFlag},
    {&Settings::NameLine, NameLine, Shown::OptionalFlag},
};
static_assert(std::size(kSettingControls) == std::size(kSettingKeys));

// The message box that refuses a save.
constexpr char kRefusedTitle[] = "无法保存";

// Where the field of a refused value is.
SettingsControl ControlOf(ScheduleField field) {
  switch (field) {
    case ScheduleField::StartHour:
      return StartHour;
    case ScheduleField::StartMinute:
      return StartMinute;
    case ScheduleField::StartSecond:
      return StartSecond;
    case ScheduleField::ProgrammeMinutes:
      return ProgrammeMinutes;
    case ScheduleField::ResetWait:
      return ResetWait;
    case ScheduleField::OffsetLeft:
      return OffsetLeft;
    case ScheduleField::OffsetTop:
      return OffsetTop;
  }
  return StartHour;
}

}  // namespace

SettingsWindow::SettingsWindow(Settings& settings, ClockWindow& clock)
    : ui::Form(settings_form::kForm), settings_(settings), clock_(clock) {}

void SettingsWindow::OnCreated() {
  const HWND self = Hwnd();
  // "NTP校时" says why it left the clock alone, off the monitor on air.
  const auto tell = [this](const std::string& text) {
    Tell(text, "NTP校时", MB_OK | MB_ICONWARNING);
  };
  networkTime_ = std::make_unique<TimePageClock>(self, kNtpResultMessage, BuiltInServers(),
                                                 SetSystemClockUtc, tell);
  networkTime_->onAnswer = [this](const NtpSample& sample) {
    if (onNtpAnswer) onNtpAnswer(sample);
  };
  networkTime_->onClockSet = [this] {
    if (onClockSet) onClockSet();
  };
  SetTimerInterval(
      SettingsTimer::TimePage,
      settings_form::kForm.timers[static_cast<int>(SettingsTimer::TimePage)].intervalMs);
  SelectPage(Pages, static_cast<int>(SettingsPage::Schedule));
  // The addresses are there to be copied, not edited.
  SendMessageW(ControlHwnd(RemoteAddressText), EM_SETREADONLY, TRUE, 0);
  machine_ = LocalMachineAddresses();
  // The edit boxes under the list name their column while they are empty.
  const std::pair<SettingsControl, const char*> cues[] = {{RundownStart, "开始"},
                                                          {RundownLength, "时长"},
                                                          {RundownName, "节目名称"},
                                                          {RundownDays, "日期"}};
  for (const auto& [field, cue] : cues) {
    const std::wstring text = Wide(cue);
    SendMessageW(ControlHwnd(field), EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
  }
  ShowRundownList(std::nullopt);
  PopulateSettingsWindow();
  ShowRemoteSettings(remoteSaved_);
}

void SettingsWindow::FillMonitorList(int chosen) {
  std::vector<MonitorSize> sizes;
  const int count = CountMonitors();
  for (int i = 1; i <= count; ++i) {
    const MonitorMode mode = QueryMonitorMode(i - 1);
    sizes.push_back({mode.width, mode.height});
  }
  const MonitorChoice choice = ListMonitors(sizes, chosen);
  SendMessageW(ControlHwnd(Monitor), CB_RESETCONTENT, 0, 0);
  for (const MonitorItem& item : choice.items) AddItem(Monitor, item.text, item.number);
  if (choice.selected >= 0) SelectItem(Monitor, choice.selected);
  if (Text(MonitorList) != choice.lines) SetText(MonitorList, choice.lines);
}

int SettingsWindow::ChosenMonitor() const {
  // The list's choice, unsaved or not, is what the window holds; with none,
  // the stored number.
  return SelectedItem(Monitor) >= 0 ? SelectedMonitorNumber() : TextToInt(settings_.MonitorNumber);
}

void SettingsWindow::PopulateSettingsWindow() {
  for (const SettingControl& field : kSettingControls) ShowSetting(field.member);
}

void SettingsWindow::ShowSetting(std::string Settings::*member) {
  for (const SettingControl& field : kSettingControls) {
    if (field.member != member) continue;
    const std::string& value = settings_.*field.member;
    switch (field.shown) {
      case Shown::Text:
      case Shown::Whole:
      case Shown::OptionalNumber:
        SetText(field.control, value);
        break;
      case Shown::Number:
      case Shown::Offset:
        SetText(field.control, std::to_string(TextToInt(value)));
        break;
      case Shown::Flag:
      case Shown::OptionalFlag:
        SetChecked(field.control, IsFlagOn(value));
        break;
      case Shown::Slider:
        SetSliderPosition(field.control, TextToInt(value));
        break;
      case Shown::Monitor:
        // By its value: 01 is monitor 1; a monitor not connected now keeps
        // its number, shown as such.
        FillMonitorList(TextToInt(value));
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
      case Shown::Whole:
      case Shown::Offset:
        value = NormaliseNumberText(Text(field.control));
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
      case Shown::OptionalNumber:
        value = OptionalSettingToSave(Text(field.control), settings_.*field.member, false);
        break;
      case Shown::OptionalFlag:
        value =
            OptionalSettingToSave(FlagText(Checked(field.control)), settings_.*field.member, true);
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

TimeFields SettingsWindow::TimeFieldsRead() const {
  // Full-width digits from an input method and spaces around them read as the
  // digits; the fields themselves keep what was typed, so that typing on
  // after them is not disturbed.
  return {NormaliseNumberText(Text(StartHour)), NormaliseNumberText(Text(StartMinute)),
          NormaliseNumberText(Text(StartSecond))};
}

void SettingsWindow::ComposeStartTime() {
  const TimeFields read = TimeFieldsRead();
  TimeFields wrapped = read;
  if (WrapTimeFields(wrapped)) {
    // Each replacement is a text change of its own and composes again.
    if (wrapped.second != read.second) SetText(StartSecond, wrapped.second);
    if (wrapped.minute != NormaliseNumberText(Text(StartMinute))) {
      SetText(StartMinute, wrapped.minute);
    }
    if (wrapped.hour != NormaliseNumberText(Text(StartHour))) SetText(StartHour, wrapped.hour);
  }
  int year = 0, month = 0, day = 0;
  GetDate(StartDate, year, month, day);
  SetComposedStart(ComposeStartText(year, month, day, TimeFieldsRead()));
}

void SettingsWindow::StepTimeField(SettingsControl field, int step) {
  SetText(field, SteppedFieldText(NormaliseNumberText(Text(field)), step));
}

int SettingsWindow::SelectedMonitorNumber() const {
  const int item = SelectedItem(Monitor);
  return item < 0 ? 0 : ItemValue(Monitor, item);
}

void SettingsWindow::ApplyDisplayTuning() {
  const int monitor = SelectedMonitorNumber();
  // A monitor that is not connected has no size: a layout for it would shrink
  // the clock to nothing. The clock stays as it is until the monitor is back,
  // when the display change lays it out there.
  if (!MonitorConnected(monitor, CountMonitors())) return;
  clock_.LayOut(monitor, TextToInt(Text(OffsetLeft)), TextToInt(Text(OffsetTop)),
                SliderPosition(TextMargin), SliderPosition(DigitMargin), SliderPosition(FontSize));
}

bool SettingsWindow::RefuseUnusableFields() {
  ScheduleTexts texts;
  GetDate(StartDate, texts.year, texts.month, texts.day);
  texts.start = {Text(StartHour), Text(StartMinute), Text(StartSecond)};
  texts.programmeMinutes = Text(ProgrammeMinutes);
  texts.resetWait = Text(ResetWait);
  texts.autoReset = Checked(AutoReset);
  SettingsPage page = SettingsPage::Schedule;
  std::optional<FieldProblem> problem = CheckScheduleFields(texts);
  if (!problem) {
    page = SettingsPage::Display;
    problem = CheckOffsetFields(Text(OffsetLeft), Text(OffsetTop));
  }
  if (!problem) return false;
  // The window stays open on the field, for it to be put right.
  SelectPage(Pages, static_cast<int>(page));
  Tell(problem->message, kRefusedTitle, MB_OK | MB_ICONWARNING);
  if (HWND field = ControlHwnd(ControlOf(problem->field))) {
    SetFocus(field);
    SendMessageW(field, EM_SETSEL, 0, -1);
  }
  return true;
}

void SettingsWindow::SaveSettings() {
  // A start, length, wait or offset the clock could not use is not saved at all.
  if (RefuseUnusableFields()) return;
  if (!RemindersUsable()) return;
  const std::optional<RemotePortSettings> remote = RemoteSettingsToSave();
  if (!remote) return;
  if (!SaveRundown()) return;
  const Settings before = settings_;
  settings_ = SettingsShown();
  clock_.ScheduleChanged();
  SetVisible(false);
  // All keys go to the file in one replacement, never a half-saved set. The
  // control port's keys are among them only where the page changed them; a
  // key the file lacks is not added while it stays empty (a wait never used).
  std::vector<ProfileWrite> writes = WithoutKeysLeftEmpty(SaveWrites(settings_), before);
  const std::vector<ProfileWrite> remoteWrites = RemoteWrites(remoteSaved_, *remote);
  writes.insert(writes.end(), remoteWrites.begin(), remoteWrites.end());
  if (onSave) onSave(writes);
  if (*remote != remoteSaved_) {
    ShowRemoteSettings(*remote);
    // A running port is left alone unless its settings changed.
    if (onRemoteSave) onRemoteSave(*remote);
  }
  ApplyDisplayTuning();
}

std::optional<RemotePortSettings> SettingsWindow::RemoteSettingsToSave() {
  RemotePortSettings shown = remoteSaved_;
  shown.enabled = Checked(RemoteEnabledCheck);
  shown.lan = Checked(RemoteLanCheck);
  shown.token = Text(RemoteTokenEdit);
  shown.viewKey = Text(ViewKeyEdit);
  if (shown.viewKey != remoteSaved_.viewKey) {
    if (const std::optional<std::string> problem = ViewKeyProblem(shown.viewKey)) {
      RefuseField(SettingsPage::Remote, ViewKeyEdit, *problem);
      return std::nullopt;
    }
  }
  // Events out and OSC in: checked only when changed, so that an untouched
  // page saves what it came with.
  shown.eventOsc = Text(EventOscEdit);
  shown.eventHttp = Text(EventHttpEdit);
  if ((shown.eventOsc != remoteSaved_.eventOsc || shown.eventHttp != remoteSaved_.eventHttp) &&
      checkEventTargets) {
    if (const std::optional<EventTargetsRefusal> refusal =
            checkEventTargets(shown.eventOsc, shown.eventHttp)) {
      RefuseField(SettingsPage::Link, refusal->httpField ? EventHttpEdit : EventOscEdit,
                  refusal->message);
      return std::nullopt;
    }
  }
  shown.oscSources = Text(OscSourcesEdit);
  if (shown.oscSources != remoteSaved_.oscSources && checkOscSources) {
    if (const std::optional<std::string> problem = checkOscSources(shown.oscSources)) {
      RefuseField(SettingsPage::Link, OscSourcesEdit, *problem);
      return std::nullopt;
    }
  }
  const std::string oscPortText = Text(OscPortEdit);
  if (oscPortText != oscPortShown_) {
    const std::optional<int> oscPort = ReadOscPortText(oscPortText);
    if (!oscPort) {
      RefuseField(SettingsPage::Link, OscPortEdit, OscPortProblem(oscPortText).value_or(""));
      return std::nullopt;
    }
    shown.oscPort = *oscPort;
  }
  const std::string portText = Text(RemotePortEdit);
  // Untouched, the page saves what it came with, even a hand-edited port the
  // server cannot use: the other pages' saves must not depend on it.
  if (shown == remoteSaved_ && portText == remotePortShown_) return shown;
  if (const std::optional<int> port = ReadPortText(portText)) {
    shown.port = *port;
    return shown;
  }
  RefuseField(SettingsPage::Remote, RemotePortEdit, PortProblem(portText).value_or(""));
  return std::nullopt;
}

void SettingsWindow::RefuseField(SettingsPage page, SettingsControl field,
                                 const std::string& message) {
  SelectPage(Pages, static_cast<int>(page));
  Tell(message, kRefusedTitle, MB_OK | MB_ICONWARNING);
  if (HWND control = ControlHwnd(field)) {
    SetFocus(control);
    SendMessageW(control, EM_SETSEL, 0, -1);
  }
}

void SettingsWindow::ShowRemoteSettings(const RemotePortSettings& settings) {
  remoteSaved_ = settings;
  remotePortShown_ = std::to_string(settings.port);
  SetChecked(RemoteEnabledCheck, settings.enabled);
  SetChecked(RemoteLanCheck, settings.lan);
  // Each text change shows the addresses and the status line afresh.
  SetText(RemotePortEdit, remotePortShown_);
  SetText(RemoteTokenEdit, settings.token);
  SetText(ViewKeyEdit, settings.viewKey);
  SetText(EventOscEdit, settings.eventOsc);
  SetText(EventHttpEdit, settings.eventHttp);
  oscPortShown_ = OscPortText(settings.oscPort);
  SetText(OscPortEdit, oscPortShown_);
  SetText(OscSourcesEdit, settings.oscSources);
  ShowRemoteAddresses();
  ShowRemoteStatus();
}

void SettingsWindow::ShowRemoteState(const RemotePortState& state) {
  remoteState_ = state;
  ShowRemoteStatus();
}

int SettingsWindow::RemotePortShown() const {
  return ReadPortText(Text(RemotePortEdit)).value_or(remoteSaved_.port);
}

std::vector<std::string> SettingsWindow::RemoteAddresses() const {
  // The key as typed, once it is one the page can save; else the saved one.
  const std::string typedKey = Text(ViewKeyEdit);
  const std::string& key = ViewKeyProblem(typedKey) ? remoteSaved_.viewKey : typedKey;
  return BrowserAddresses(RemotePortShown(), Checked(RemoteLanCheck), machine_.ipv4,
                          machine_.computerName, Utf8(Wide(key)));
}

void SettingsWindow::ShowRemoteAddresses() {
  std::string lines;
  for (const std::string& address : RemoteAddresses()) {
    if (!lines.empty()) lines += "\r\n";
    lines += address;
  }
  if (Text(RemoteAddressText) != lines) SetText(RemoteAddressText, lines);
}

void SettingsWindow::ShowRemoteStatus() {
  const std::string address = "http://127.0.0.1:" + std::to_string(remoteState_.port) + "/";
  const bool tokenMissing = Checked(RemoteEnabledCheck) && Text(RemoteTokenEdit).empty();
  const std::string text = RemoteStatusLine(remoteState_, address, tokenMissing);
  if (Text(RemoteStatusText) != text) SetText(RemoteStatusText, text);
}

void SettingsWindow::ShowEventFailure(std::string text) {
  if (Text(EventStatusText) != text) SetText(EventStatusText, text);
}

void SettingsWindow::ShowOscStatus(std::string_view text) {
  if (Text(OscStatusText) != text) SetText(OscStatusText, text);
}

void SettingsWindow::MakeNewToken(SettingsControl field) {
  const std::optional<std::string> token = NewRandomToken();
  if (!token) {
    Tell("系统没有提供随机数，无法生成口令。", field == ViewKeyEdit ? "生成查看口令" : "生成新口令",
         MB_OK | MB_ICONWARNING);
    return;
  }
  SetText(field, *token);
}

void SettingsWindow::OpenRemoteView() {
  const std::vector<std::string> addresses = RemoteAddresses();
  OpenInBrowser(Wide(addresses.front()));
}

void SettingsWindow::ShowRundown(const rundown::Rundown& rundown, std::optional<std::size_t> onAir,
                                 std::optional<std::size_t> next, std::string status) {
  // The selection stays on the same item where the page still holds it.
  std::optional<rundown::Item> selected;
  if (const std::optional<std::size_t> item = SelectedRundownItem()) {
    selected = rundownPage_.Items().items[*item];
  }
  rundownPage_.Show(rundown, onAir, next, std::move(status));
  std::optional<std::size_t> keep;
  const std::vector<rundown::Item>& items = rundownPage_.Items().items;
  for (std::size_t i = 0; selected && i < items.size(); ++i) {
    if (items[i] == *selected) {
      keep = i;
      break;
    }
  }
  ShowRundownList(keep);
}

void SettingsWindow::ShowRundownList(std::optional<std::size_t> selected) {
  std::vector<RundownRow> rows = rundownPage_.Rows();
  // A week's rundown is thousands of rows and the clock shares this thread:
  // when only the marks moved (the next programme came on) only they are set.
  const auto sameButMarks = [](const RundownRow& a, const RundownRow& b) {
    return a.item == b.item && a.start == b.start && a.length == b.length && a.name == b.name &&
           a.days == b.days;
  };
  if (rows.size() == rundownRows_.size() &&
      std::equal(rows.begin(), rows.end(), rundownRows_.begin(), sameButMarks) &&
      RowCount(RundownList) == static_cast<int>(rows.size())) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (rows[r].mark != rundownRows_[r].mark) {
        SetRowText(RundownList, static_cast<int>(r), 0, WideFromUtf8(rows[r].mark));
      }
    }
  } else {
    std::vector<std::vector<std::wstring>> texts;
    texts.reserve(rows.size());
    for (const RundownRow& row : rows) {
      texts.push_back({WideFromUtf8(row.mark), WideFromUtf8(row.start), WideFromUtf8(row.length),
                       WideFromUtf8(row.name), WideFromUtf8(row.days)});
    }
    SetRows(RundownList, texts);
  }
  rundownRows_ = std::move(rows);
  std::optional<std::size_t> row;
  for (std::size_t r = 0; selected && r < rundownRows_.size(); ++r) {
    if (rundownRows_[r].item == *selected) row = r;
  }
  SelectRow(RundownList, row ? static_cast<int>(*row) : -1);
  const std::string status = rundownPage_.StatusText();
  if (Text(RundownStatusText) != status) SetText(RundownStatusText, status);
}

std::optional<std::size_t> SettingsWindow::SelectedRundownItem() const {
  const int row = SelectedRow(RundownList);
  if (row < 0 || static_cast<std::size_t>(row) >= rundownRows_.size()) return std::nullopt;
  return rundownRows_[static_cast<std::size_t>(row)].item;
}

namespace {

// An edit box's text as UTF-8: a name may hold what GBK cannot.
std::string Utf8Text(HWND control) {
  if (!control) return {};
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return Utf8(text);
}

}  // namespace

RundownFields SettingsWindow::RundownFieldsShown() const {
  return {Utf8Text(ControlHwnd(RundownStart)), Utf8Text(ControlHwnd(RundownLength)),
          Utf8Text(ControlHwnd(RundownName)), Utf8Text(ControlHwnd(RundownDays))};
}

void SettingsWindow::ShowRundownFields(const RundownFields& fields) {
  SetWindowTextW(ControlHwnd(RundownStart), WideFromUtf8(fields.start).c_str());
  SetWindowTextW(ControlHwnd(RundownLength), WideFromUtf8(fields.length).c_str());
  SetWindowTextW(ControlHwnd(RundownName), WideFromUtf8(fields.name).c_str());
  SetWindowTextW(ControlHwnd(RundownDays), WideFromUtf8(fields.days).c_str());
}

void SettingsWindow::ApplyRundownEdit(const RundownEdit& edit) {
  if (!edit.reason.empty()) {
    Tell(edit.reason, kRundownTitle, MB_OK | MB_ICONWARNING);
    return;
  }
  ShowRundownList(edit.item);
  if (edit.item) ShowRundownFields(rundownPage_.FieldsOf(*edit.item));
}

void SettingsWindow::StartRundownFileWork(bool import) {
  // One dialog at a time; a second click waits for the first one's answer.
  if (rundownFileBusy_) return;
  rundownFileBusy_ = true;
  if (import) {
    StartRundownImport(Hwnd(), kRundownImportedMessage);
  } else {
    StartRundownExport(Hwnd(), kRundownExportedMessage, rundownPage_.Items());
  }
}

void SettingsWindow::RundownImportDone(std::unique_ptr<RundownImport> answer) {
  rundownFileBusy_ = false;
  if (!answer->chosen) return;
  if (!answer->read) {
    Tell("无法读取文件：" + Gbk(answer->path), "导入", MB_OK | MB_ICONWARNING);
    return;
  }
  rundownPage_.Import(answer->csv.rundown);
  ShowRundownList(std::nullopt);
  // What could not be read is named, line by line; the rest is in the list.
  if (!answer->csv.problems.empty()) {
    Tell(ImportReport(answer->csv.rundown.items.size(), answer->csv.problems), "导入",
         MB_OK | MB_ICONWARNING);
  }
}

void SettingsWindow::RundownExportDone(std::unique_ptr<RundownExport> answer) {
  rundownFileBusy_ = false;
  if (answer->chosen && !answer->written) {
    Tell("无法写入文件：" + Gbk(answer->path), "导出", MB_OK | MB_ICONWARNING);
  }
}

bool SettingsWindow::SaveRundown() {
  if (!rundownPage_.Changed()) return true;
  std::optional<rundown::LineProblem> problem = rundown::CheckRundown(rundownPage_.Items());
  if (!problem && onRundownSave) problem = onRundownSave(rundownPage_.Items());
  if (problem) {
    RefuseRundown(*problem);
    return false;
  }
  rundownPage_.Saved();
  ShowRundownList(SelectedRundownItem());
  return true;
}

void SettingsWindow::RefuseRundown(const rundown::LineProblem& problem) {
  // The window stays open on the page, the item of the line selected.
  SelectPage(Pages, static_cast<int>(SettingsPage::Rundown));
  const std::size_t item = problem.line >= 2 ? static_cast<std::size_t>(problem.line - 2) : 0;
  if (problem.line >= 2 && item < rundownPage_.Items().items.size()) {
    ShowRundownList(item);
    ShowRundownFields(rundownPage_.FieldsOf(item));
  }
  Tell(RundownRefusal(rundownPage_.Items(), problem), kRefusedTitle, MB_OK | MB_ICONWARNING);
}

bool SettingsWindow::RemindersUsable() {
  const std::optional<std::string> problem =
      ReminderSecondsProblem(Text(WarningSeconds), Text(DangerSeconds), Text(BlinkSeconds));
  if (!problem) return true;
  SelectPage(Pages, static_cast<int>(SettingsPage::Reminders));
  Tell(*problem, kRefusedTitle, MB_OK | MB_ICONWARNING);
  return false;
}

void SettingsWindow::ShowReminderPreview() {
  SetText(PreviewWarning, PreviewTime(Text(WarningSeconds)));
  SetText(PreviewDanger, PreviewTime(Text(DangerSeconds)));
}

int SettingsWindow::Tell(std::string_view text, std::string_view title, UINT flags) {
  // Where there is another monitor, the box stays off the clock's.
  return ui::ShowMessageOffAir(Hwnd(), clock_.Hwnd(), Hwnd(), text, title, flags);
}

void SettingsWindow::OnTimer(int timer) {
  if (static_cast<SettingsTimer>(timer) == SettingsTimer::TimePage) TimePageTick();
}

void SettingsWindow::TimePageTick() {
  SetText(LocalTime, FormatDateTime(Now()));
  // The servers are asked only while the time page is on screen.
  const bool pageShown = IsVisible() && SelectedPage(Pages) == static_cast<int>(SettingsPage::Time);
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
      if (event == ui::Event::Clicked) StartFontInstall();
      break;
    case ArrangeButton:
      if (event == ui::Event::Clicked) {
        OpenMonitorWindow(Hwnd(), clock_.Hwnd(), [this](int left, int top) {
          SetText(OffsetLeft, OffsetText(left));
          SetText(OffsetTop, OffsetText(top));
        });
      }
      break;
    case Credits:
      if (event == ui::Event::MousePressed) OpenMakerPage();
      break;
    case WarningSeconds:
    case DangerSeconds:
      if (event == ui::Event::TextChanged) ShowReminderPreview();
      break;
    case RemotePortEdit:
      if (event == ui::Event::TextChanged) ShowRemoteAddresses();
      break;
    case RemoteLanCheck:
      if (event == ui::Event::Clicked) ShowRemoteAddresses();
      break;
    case RemoteEnabledCheck:
      if (event == ui::Event::Clicked) ShowRemoteStatus();
      break;
    case RemoteTokenEdit:
      if (event == ui::Event::TextChanged) ShowRemoteStatus();
      break;
    case ViewKeyEdit:
      if (event == ui::Event::TextChanged) ShowRemoteAddresses();
      break;
    case NewTokenButton:
      if (event == ui::Event::Clicked) MakeNewToken(RemoteTokenEdit);
      break;
    case NewViewKeyButton:
      if (event == ui::Event::Clicked) MakeNewToken(ViewKeyEdit);
      break;
    case OpenViewButton:
      if (event == ui::Event::Clicked) OpenRemoteView();
      break;
    case RundownList:
      // A row chosen: its item in the fields, to change it or add one like it.
      if (event == ui::Event::SelectionChanged && arg >= 0) {
        if (const std::optional<std::size_t> item = SelectedRundownItem()) {
          ShowRundownFields(rundownPage_.FieldsOf(*item));
        }
      }
      break;
    case RundownAddButton:
      if (event == ui::Event::Clicked) ApplyRundownEdit(rundownPage_.Add(RundownFieldsShown()));
      break;
    case RundownChangeButton:
      if (event == ui::Event::Clicked) {
        ApplyRundownEdit(rundownPage_.Change(SelectedRundownItem(), RundownFieldsShown()));
      }
      break;
    case RundownDeleteButton:
      if (event == ui::Event::Clicked) ApplyRundownEdit(rundownPage_.Remove(SelectedRundownItem()));
      break;
    case RundownImportButton:
      if (event == ui::Event::Clicked) StartRundownFileWork(true);
      break;
    case RundownExportButton:
      if (event == ui::Event::Clicked) StartRundownFileWork(false);
      break;
    default:
      break;
  }
}

void SettingsWindow::OnDestroyed() {
  // The network queries end with the window they report to.
  networkTime_.reset();
}

bool SettingsWindow::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (msg == kRundownImportedMessage) {
    RundownImportDone(std::unique_ptr<RundownImport>(reinterpret_cast<RundownImport*>(lp)));
    result = 0;
    return true;
  }
  if (msg == kRundownExportedMessage) {
    RundownExportDone(std::unique_ptr<RundownExport>(reinterpret_cast<RundownExport*>(lp)));
    result = 0;
    return true;
  }
  if (msg == kNtpResultMessage) {
    if (networkTime_) networkTime_->OnResult();
    result = 0;
    return true;
  }
  if (msg == kFontInstalledMessage) {
    FontInstallDone(static_cast<FontInstall>(wp));
    result = 0;
    return true;
  }
  if (msg == WM_SHOWWINDOW && wp) {
    // Monitors and network adapters come and go while the window is hidden.
    FillMonitorList(ChosenMonitor());
    machine_ = LocalMachineAddresses();
    ShowRemoteAddresses();
    return false;
  }
  if (msg == WM_DISPLAYCHANGE) {
    FillMonitorList(ChosenMonitor());
    // The chosen monitor may just have come back, or changed its resolution:
    // the clock follows without a restart.
    ApplyDisplayTuning();
    return false;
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

namespace {

// The whole of a small file; nothing when it cannot be read.
std::optional<std::string> FileBytes(const std::wstring& path) {
  ui::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  LARGE_INTEGER size{};
  constexpr LONGLONG kLargestFace = 16 << 20;
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > kLargestFace) return std::nullopt;
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD done = 0;
  while (done < bytes.size()) {
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read,
                  nullptr) ||
        read == 0) {
      return std::nullopt;
    }
    done += read;
  }
  return bytes;
}

}  // namespace

FontInstall InstallClockFont() {
  const std::wstring source = ui::ProgramDirectory() + L"\\digifaw.ttf";
  const std::optional<std::string> wanted = FileBytes(source);
  if (!wanted) return FontInstall::NoFontFile;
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
    return FontInstall::Failed;
  }
  // The copy of an earlier version may be loaded and so locked: let this
  // session's hold on it go and try once more. Whichever copy is in the
  // folder afterwards is added again below.
  if (!CopyFileW(source.c_str(), target.c_str(), FALSE)) {
    ui::ReportFailedCall(L"CopyFileW (font)");
    if (FileBytes(target) != wanted) {
      RemoveFontResourceW(target.c_str());
      if (!CopyFileW(source.c_str(), target.c_str(), FALSE))
        ui::ReportFailedCall(L"CopyFileW (font)");
    }
  }
  // Only the very bytes of the program's face count as installed.
  const std::optional<std::string> inFolder = FileBytes(target);
  FontInstall outcome = FontInstall::Installed;
  if (!inFolder) {
    return FontInstall::Failed;
  } else if (inFolder != wanted) {
    outcome = FontInstall::NotReplaced;
  } else {
    ui::RegistryKey key;
    if (RegCreateKeyExW(root, kFontsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(),
                        nullptr) != ERROR_SUCCESS ||
        RegSetValueExW(
            key.Get(), kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(registered.c_str()),
            static_cast<DWORD>((registered.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS) {
      ui::ReportFailedCall(L"RegSetValueExW (font)");
      outcome = FontInstall::Failed;
    }
  }
  if (AddFontResourceW(target.c_str()) == 0 && outcome == FontInstall::Installed) {
    outcome = FontInstall::Failed;
  }
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored);
  return outcome;
}

void SettingsWindow::StartFontInstall() {
  if (installingFont_) return;
  installingFont_ = true;
  const HWND self = Hwnd();
  // Disk work and a broadcast to every window: not on the clock's thread.
  std::thread([self] {
    const FontInstall outcome = InstallClockFont();
    if (!PostMessageW(self, kFontInstalledMessage, static_cast<WPARAM>(outcome), 0)) {
      ui::ReportFailedCall(L"PostMessageW (font installed)");
    }
  }).detach();
}

void SettingsWindow::FontInstallDone(FontInstall outcome) {
  installingFont_ = false;
  constexpr char kTitle[] = "安装字体";
  switch (outcome) {
    case FontInstall::Installed:
      // Labels that ask for the installed face find it now.
      clock_.RefreshFonts();
      ui::ShowMessage(Hwnd(), "字体已安装。", kTitle, MB_OK | MB_ICONINFORMATION);
      break;
    case FontInstall::NoFontFile:
      ui::ShowMessage(Hwnd(), "程序文件夹中没有 digifaw.ttf，无法安装字体。", kTitle,
                      MB_OK | MB_ICONWARNING);
      break;
    case FontInstall::NotReplaced:
      ui::ShowMessage(Hwnd(),
                      "字体未能更新：已安装的字体文件正在使用，无法替换。\r\n"
                      "请关闭正在使用该字体的程序或重新启动电脑后再安装。\r\n\r\n"
                      "时钟使用程序自带的字体，显示不受影响。",
                      kTitle, MB_OK | MB_ICONWARNING);
      break;
    case FontInstall::Failed:
      ui::ShowMessage(Hwnd(),
                      "字体未能安装：无法写入字体文件夹或注册表。\r\n"
                      "请使用“以管理员身份运行”后再安装。",
                      kTitle, MB_OK | MB_ICONWARNING);
      break;
  }
}

void OpenInBrowser(std::wstring url) {
  // Starting the browser can take a while (the shell looks up the handler,
  // the browser may start cold): it runs on a thread of its own, so that the
  // clock's window thread never waits for it.
  std::thread([url = std::move(url)] {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const auto opened = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened <= 32) {
      SetLastError(static_cast<DWORD>(opened));
      ui::ReportFailedCall(L"ShellExecuteW (browser)");
    }
    if (SUCCEEDED(com)) CoUninitialize();
  }).detach();
}

void OpenMakerPage() { OpenInBrowser(VANTREL_MAKER_URL); }

}  // namespace vantrel
