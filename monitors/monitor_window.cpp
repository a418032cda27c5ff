#include "monitors/monitor_window.h"

#include <algorithm>
#include <optional>

#include "monitors/monitor_enum.h"
#include "monitors/placement.h"
#include "resources/settings_form.h"
#include "settings/settings_window.h"

namespace vantrel {

using namespace monitor_form;

namespace {

constexpr Control kSlotLists[] = {组合框1, 组合框2, 组合框3, 组合框4, 组合框5, 组合框6};

std::optional<PlacementRadio> RadioOf(int control) {
  switch (control) {
    case 单选框1: return PlacementRadio::单选框1;
    case 单选框2: return PlacementRadio::单选框2;
    case 单选框3: return PlacementRadio::单选框3;
    case 单选框4: return PlacementRadio::单选框4;
    case 单选框5: return PlacementRadio::单选框5;
    case 单选框6: return PlacementRadio::单选框6;
    case 单选框7: return PlacementRadio::单选框7;
    case 单选框8: return PlacementRadio::单选框8;
    case 单选框9: return PlacementRadio::单选框9;
    case 单选框10: return PlacementRadio::单选框10;
    case 单选框11: return PlacementRadio::单选框11;
    case 单选框12: return PlacementRadio::单选框12;
    default: return std::nullopt;
  }
}

}  // namespace

MonitorWindow::MonitorWindow(SettingsWindow& settings)
    : ui::Form(monitor_form::kForm), settings_(settings) {}

void MonitorWindow::OnCreated() {
  // Centred over the settings window, kept inside that monitor's work area.
  RECT owner{}, self{};
  GetWindowRect(settings_.Hwnd(), &owner);
  GetWindowRect(Hwnd(), &self);
  const int width = self.right - self.left, height = self.bottom - self.top;
  int left = (owner.left + owner.right - width) / 2;
  int top = (owner.top + owner.bottom - height) / 2;
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(MonitorFromWindow(settings_.Hwnd(), MONITOR_DEFAULTTONEAREST), &info)) {
    left = static_cast<int>(std::max<LONG>(info.rcWork.left, std::min<LONG>(left, info.rcWork.right - width)));
    top = static_cast<int>(std::max<LONG>(info.rcWork.top, std::min<LONG>(top, info.rcWork.bottom - height)));
  }
  SetWindowPos(Hwnd(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  FillMonitorLists();
}

void MonitorWindow::FillMonitorLists() {
  const int count = CountMonitors();
  for (int i = 1; i <= count; ++i) {
    const MonitorMode mode = QueryMonitorMode(i - 1);
    const std::string text = MonitorEntryText(i, mode.width, mode.height);
    AddItem(主显示器, text, i);
    for (Control list : kSlotLists) AddItem(list, text, i);
  }
  SelectItem(主显示器, 0);
}

void MonitorWindow::ComputePlacement(Control radio) {
  const auto sizeOf = [this](Control list) {
    const int item = SelectedItem(list);
    const MonitorMode mode = QueryMonitorMode(ItemValue(list, item) - 1);
    return ScreenSize{mode.width, mode.height};
  };
  SlotChoices slots;
  for (size_t i = 0; i < std::size(kSlotLists); ++i) {
    if (SelectedItem(kSlotLists[i]) >= 0) slots[i] = sizeOf(kSlotLists[i]);
  }
  const PlacementResult result = ComputeOffsets(*RadioOf(radio), sizeOf(主显示器), slots);
  if (!result.placed) {
    ui::ShowMessage(Hwnd(), result.message, "错误", MB_OK | MB_ICONERROR);
    return;
  }
  settings_.SetText(settings_form::编辑框10, OffsetText(result.left));
  settings_.SetText(settings_form::编辑框11, OffsetText(result.top));
}

void MonitorWindow::OnEvent(int index, ui::Event event, int) {
  if (event == ui::Event::Clicked && RadioOf(index)) ComputePlacement(static_cast<Control>(index));
}

void OpenMonitorWindow(SettingsWindow& settings) {
  MonitorWindow window(settings);
  window.RunModal(settings.Hwnd());
}

}  // namespace vantrel
