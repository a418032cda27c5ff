#pragma once
// The settings window: the start and the programme length, the monitor and
// position of the clock, the display tuning, time synchronisation, the clock
// font, the control port and the clock's cues. Owned by the clock window;
// hidden by "保存", shown by Alt+S.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "resources/settings_form.h"
#include "rundown/rundown.h"
#include "settings/remote_page.h"
#include "settings/remote_page_win.h"
#include "settings/rundown_page.h"
#include "settings/rundown_page_win.h"
#include "settings/start_time.h"
#include "timesync/ntp_client.h"
#include "ui/toolkit.h"

namespace vantrel {

class ClockWindow;

// How "首次使用安装字体" went.
enum class FontInstall {
  Installed,    // the Fonts folder holds the program's digifaw.ttf, registered and in use
  NoFontFile,   // the program folder holds no digifaw.ttf
  NotReplaced,  // a different copy in the Fonts folder (in use) could not be replaced
  Failed,       // the Fonts folder could not be found or written
};

class SettingsWindow : public ui::Form {
 public:
  SettingsWindow(Settings& settings, ClockWindow& clock);

  // "保存": every key for config.ini, in one set. The owner writes them (off
  // the window thread) and reports a failure.
  std::function<void(std::span<const ProfileWrite> writes)> onSave;
  // Each answer of the time servers to the time page's queries.
  std::function<void(const NtpSample& sample)> onNtpAnswer;
  // "NTP校时" has set the PC clock.
  std::function<void()> onClockSet;
  // "保存" with the "远程控制" page changed: the control port's new settings,
  // after onSave (whose writes hold the keys changed). The owner applies them
  // and reports back through ShowRemoteState.
  std::function<void(const RemotePortSettings& settings)> onRemoteSave;
  // Events out: checks the two target lists typed on the "联动" page when
  // "保存" is pressed with them changed; a refusal is shown, the field
  // focused and nothing saved.
  std::function<std::optional<EventTargetsRefusal>(std::string_view osc, std::string_view http)>
      checkEventTargets;
  // OSC in: checks OSC来源 typed on the "联动" page when "保存" is pressed
  // with it changed; the message (GBK) refuses it as above.
  std::function<std::optional<std::string>(std::string_view sources)> checkOscSources;

  // "保存" with the "节目单" page changed: the items, already checked. The owner
  // writes the file; a problem it returns is shown and the save of the page fails.
  std::function<std::optional<rundown::LineProblem>(const rundown::Rundown&)> onRundownSave;

  // The rundown as the page shows it while the operator has not changed it,
  // the item on air and the next one marked (indexes into rundown.items), and
  // why the file is not (fully) in use (GBK; empty when it is).
  void ShowRundown(const rundown::Rundown& rundown, std::optional<std::size_t> onAir,
                   std::optional<std::size_t> next, std::string status);

  // The control port's settings as the owner holds them: shown on the
  // "远程控制" page, which "保存" compares with them.
  void ShowRemoteSettings(const RemotePortSettings& settings);
  // Where the control port stands, on the page's status line.
  void ShowRemoteState(const RemotePortState& state);
  // Events out: the last failure to send an event, or why a target list is
  // not used (GBK), on the "联动" page; empty shows none.
  void ShowEventFailure(std::string text);
  // OSC in: where it stands (GBK), on the "联动" page.
  void ShowOscStatus(std::string_view text);

  // Start-changed notice: shows the date of the new start.
  void OnStartChanged(const std::string& startTime);
  // Shows one setting as the settings record now holds it, after a change
  // made elsewhere (the control port); the other controls keep what they show.
  void ShowSetting(std::string Settings::*member);

  // Handlers reachable from outside (the hotkeys, the time page).
  void ComposeStartTime();
  void StepTimeField(SettingsControl field, int step);
  void ApplyDisplayTuning();
  void SaveSettings();
  void TimePageTick();
  // The start composed from the date and the three time fields.
  const std::string& StartText() const { return composedStart_; }

 protected:
  void OnCreated() override;
  void OnTimer(int timer) override;
  void OnEvent(int index, ui::Event event, int arg) override;
  void OnDestroyed() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  void PopulateSettingsWindow();
  // Lists the monitors connected now, with monitor `chosen` selected (shown
  // as not connected when it is missing).
  void FillMonitorList(int chosen);
  // The monitor the window has chosen: the list's selection, else the stored one.
  int ChosenMonitor() const;
  // The three time fields as the clock reads them.
  TimeFields TimeFieldsRead() const;
  // Tells the operator about the first field "保存" cannot take and puts the
  // cursor there; false when every field can be saved.
  bool RefuseUnusableFields();
  // A message box owned by this window, kept off the clock's monitor
  // (ui::ShowMessageOffAir); the answer.
  int Tell(std::string_view text, std::string_view title, UINT flags);
  void ShowStart(const std::string& startTime);
  void SetComposedStart(std::string composed);
  // The settings as the window holds them now.
  Settings SettingsShown() const;
  int SelectedMonitorNumber() const;
  // False, after telling the operator which, when a number of the "提醒" page
  // is one the clock cannot use.
  bool RemindersUsable();
  // The preview's times follow the thresholds typed.
  void ShowReminderPreview();
  // The "远程控制" page's settings for "保存": as they came when the page is
  // untouched, otherwise as shown; nothing, after telling the operator, when
  // the port typed cannot be used. The "联动" page's settings are part of them.
  std::optional<RemotePortSettings> RemoteSettingsToSave();
  // Tells the operator why a field cannot be saved, on its page, with the
  // field focused and its text selected.
  void RefuseField(SettingsPage page, SettingsControl field, const std::string& message);
  // The port the page shows, or the saved one while the text cannot be used.
  int RemotePortShown() const;
  std::vector<std::string> RemoteAddresses() const;
  void ShowRemoteAddresses();
  void ShowRemoteStatus();
  // A new random token (or view key) in `field`.
  void MakeNewToken(SettingsControl field);
  void OpenRemoteView();
  // The "节目单" page: the list from the page's items, with item `selected`'s
  // row selected (none: no row), and the status line.
  void ShowRundownList(std::optional<std::size_t> selected);
  // The item of the list's selected row.
  std::optional<std::size_t> SelectedRundownItem() const;
  RundownFields RundownFieldsShown() const;
  void ShowRundownFields(const RundownFields& fields);
  // 添加, 修改, 删除: what the page did, or the operator is told why not.
  void ApplyRundownEdit(const RundownEdit& edit);
  void StartRundownFileWork(bool import);
  void RundownImportDone(std::unique_ptr<RundownImport> answer);
  void RundownExportDone(std::unique_ptr<RundownExport> answer);
  // "保存" with the page changed: false, after telling the operator the line
  // and the reason, when the items cannot be saved or the owner refused them.
  bool SaveRundown();
  void RefuseRundown(const rundown::LineProblem& problem);

  // "首次使用安装字体": installs the face off the window's thread and tells the
  // operator how it went when it reports back.
  void StartFontInstall();
  void FontInstallDone(FontInstall outcome);

  Settings& settings_;
  ClockWindow& clock_;
  std::string composedStart_;
  // Network time for the time page; queries run off the window's thread and
  // report back with kNtpResultMessage.
  std::unique_ptr<TimePageClock> networkTime_;
  // The control port's settings as last shown from the owner or saved, and
  // the port's text as then shown.
  RemotePortSettings remoteSaved_;
  std::string remotePortShown_;
  std::string oscPortShown_;
  RemotePortState remoteState_;
  // Asked when the window is made and whenever it is shown.
  MachineAddresses machine_;
  // An install is under way: a second click waits for its answer.
  bool installingFont_ = false;
  // The "节目单" page, and the rows its list shows now.
  RundownPage rundownPage_;
  std::vector<RundownRow> rundownRows_;
  // An import or export is under way (its dialog is open or the disk is busy).
  bool rundownFileBusy_ = false;
};

// Installs digifaw.ttf from the program folder: for every user when the
// program has administrator rights, otherwise for the current user. The face
// is usable at once, without a restart. Works on the disk and waits for the
// other programs' windows: never on the clock's window thread.
FontInstall InstallClockFont();
// Opens the maker's web page in the default browser.
void OpenMakerPage();
// Opens `url` in the default browser, off the calling thread.
void OpenInBrowser(std::wstring url);

}  // namespace vantrel
