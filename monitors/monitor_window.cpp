#include "monitors/monitor_window.h"

#include <algorithm>
#include <iterator>

#include "monitors/monitor_enum.h"
#include "monitors/placement.h"
#include "ui/message_box_win.h"

namespace vantrel {

namespace {

using enum MonitorControl;

// The slot lists in SlotList order.
constexpr MonitorControl kSlotLists[] = {LeftThirdList,  LeftSecondList, RightSecondList,
                                         RightThirdList, AboveList,      BelowList};

// The placement radios in PlacementRadio order, which is the window's.
constexpr MonitorControl kRadios[] = {LeftThirdTop,     LeftThirdBottom,  LeftSecondTop,
                                      LeftSecondBottom, RightSecondTop,   RightSecondBottom,
                                      RightThirdTop,    RightThirdBottom, AboveRight,
                                      AboveLeft,        BelowLeft,        BelowRight};
static_assert(std::size(kRadios) == static_cast<size_t>(PlacementRadio::BelowRight) + 1);

constexpr bool RadiosInFormOrder() {
  for (size_t i = 1; i < std::size(kRadios); ++i) {
    if (kRadios[i - 1] >= kRadios[i]) return false;
  }
  return true;
}
static_assert(RadiosInFormOrder());

}  // namespace

MonitorWindow::MonitorWindow() : ui::Form(monitor_form::kForm) {}

void MonitorWindow::OnCreated() {
  CentreOverOwner();
  FillMonitorLists();
}

void MonitorWindow::CentreOverOwner() {
  // Centred over the owner, kept inside that monitor's work area.
  HWND owner = GetWindow(Hwnd(), GW_OWNER);
  if (!owner) return;
  RECT around{}, self{};
  GetWindowRect(owner, &around);
  GetWindowRect(Hwnd(), &self);
  const int width = self.right - self.left, height = self.bottom - self.top;
  int left = (around.left + around.right - width) / 2;
  int top = (around.top + around.bottom - height) / 2;
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &info)) {
    left = static_cast<int>(
        std::max<LONG>(info.rcWork.left, std::min<LONG>(left, info.rcWork.right - width)));
    top = static_cast<int>(
        std::max<LONG>(info.rcWork.top, std::min<LONG>(top, info.rcWork.bottom - height)));
  }
  SetWindowPos(Hwnd(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MonitorWindow::FillMonitorLists() {
  const int count = CountMonitors();
  for (int i = 1; i <= count; ++i) {
    const MonitorMode mode = QueryMonitorMode(i - 1);
    const std::string text = MonitorEntryText(i, mode.width, mode.height);
    AddItem(PrimaryList, text, i);
    for (MonitorControl list : kSlotLists) AddItem(list, text, i);
  }
  SelectItem(PrimaryList, 0);
}

void MonitorWindow::ComputePlacement(PlacementRadio radio) {
  const auto sizeOf = [this](MonitorControl list) {
    const int item = SelectedItem(list);
    const MonitorMode mode = QueryMonitorMode(ItemValue(list, item) - 1);
    return ScreenSize{mode.width, mode.height};
  };
  SlotChoices slots;
  for (size_t i = 0; i < std::size(kSlotLists); ++i) {
    if (SelectedItem(kSlotLists[i]) >= 0) slots[i] = sizeOf(kSlotLists[i]);
  }
  const PlacementResult result = ComputeOffsets(radio, sizeOf(PrimaryList), slots);
  if (!result.placed) {
    // Where there is another monitor, the message stays off the clock's.
    ui::ShowMessageOffAir(Hwnd(), onAir, Hwnd(), result.message, "错误", MB_OK | MB_ICONERROR);
    return;
  }
  if (onPlaced) onPlaced(result.left, result.top);
}

void MonitorWindow::OnEvent(int index, ui::Event event, int) {
  if (event != ui::Event::Clicked) return;
  const auto* radio = std::find(std::begin(kRadios), std::end(kRadios), MonitorControl{index});
  if (radio == std::end(kRadios)) return;
  ComputePlacement(static_cast<PlacementRadio>(radio - std::begin(kRadios)));
}

void OpenMonitorWindow(HWND owner, HWND onAir, std::function<void(int left, int top)> onPlaced) {
  MonitorWindow window;
  window.onPlaced = std::move(onPlaced);
  window.onAir = onAir;
  window.RunModal(owner);
}

}  // namespace vantrel
