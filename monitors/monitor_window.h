#pragma once
// The monitor arrangement window: the operator says which monitor sits in
// which slot around the primary one and clicks a placement; the clock's
// offsets are computed from the monitors' sizes and written into the
// settings window's offset fields.

#include "app/toolkit.h"
#include "resources/monitor_form.h"

namespace vantrel {

class SettingsWindow;

class MonitorWindow : public ui::Form {
 public:
  explicit MonitorWindow(SettingsWindow& settings);

 protected:
  void OnCreated() override;
  void OnEvent(int index, ui::Event event, int arg) override;

 private:
  void FillMonitorLists();
  void ComputePlacement(monitor_form::Control radio);

  SettingsWindow& settings_;
};

// Opens the arrangement window modally over the settings window.
void OpenMonitorWindow(SettingsWindow& settings);

}  // namespace vantrel
