#pragma once
// The settings window: the start and the programme length, the monitor and
// position of the clock, the display tuning, time synchronisation and the
// clock font. Owned by the clock window; hidden by "保存", shown by Alt+S.

#include <functional>
#include <memory>
#include <string>

#include "ui/toolkit.h"
#include "config/settings.h"
#include "resources/settings_form.h"
#include "timesync/ntp_client.h"

namespace vantrel {

class ClockWindow;

class SettingsWindow : public ui::Form {
 public:
  SettingsWindow(Settings& settings, ClockWindow& clock);

  // A save could not be written to config.ini; `what` says what was lost.
  std::function<void(std::string_view what)> onSaveFailed;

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
  void FillMonitorList();
  void ShowStart(const std::string& startTime);
  void SetComposedStart(std::string composed);
  // The settings as the window holds them now.
  Settings SettingsShown() const;
  int SelectedMonitorNumber() const;

  Settings& settings_;
  ClockWindow& clock_;
  std::string composedStart_;
  // Network time for the time page; queries run off the window's thread and
  // report back with kNtpResultMessage.
  std::unique_ptr<TimePageClock> networkTime_;
};

// Installs digifaw.ttf from the program folder: for every user when the
// program has administrator rights, otherwise for the current user. The face
// is usable at once, without a restart. False when it could not be installed.
bool InstallClockFont();
// Opens the maker's web page in the default browser.
void OpenMakerPage();

}  // namespace vantrel
