#pragma once
// The monitor arrangement window: the operator says which monitor sits in
// which slot around the primary one and clicks a placement; the clock's
// offsets are computed from the monitors' sizes and handed to the caller.

#include <functional>

#include "resources/monitor_form.h"
#include "ui/toolkit.h"

namespace vantrel {

enum class PlacementRadio;

class MonitorWindow : public ui::Form {
 public:
  MonitorWindow();

  // Each placement the operator clicks: the clock's left and top edge in
  // desktop pixels. A placement whose list has no choice is not reported.
  std::function<void(int left, int top)> onPlaced;
  // The clock's window: the window's messages stay off its monitor.
  HWND onAir = nullptr;

 protected:
  void OnCreated() override;
  void OnEvent(int index, ui::Event event, int arg) override;

 private:
  void CentreOverOwner();
  void FillMonitorLists();
  void ComputePlacement(PlacementRadio radio);
};

// Opens the arrangement window modally over `owner` and returns when it
// closes; `onPlaced` hears of every placement clicked meanwhile. Its messages
// stay off the monitor of `onAir` (the clock's window) where there is another.
void OpenMonitorWindow(HWND owner, HWND onAir, std::function<void(int left, int top)> onPlaced);

}  // namespace vantrel
