#include "monitors/placement.h"

#include <array>
#include <cstddef>

namespace vantrel {

std::string MissingChoiceMessage(SlotList list) {
  switch (list) {
    case SlotList::组合框1:
      return "请先为‘左边第三块’选择对应的显示器编号";
    case SlotList::组合框2:
      return "请先为‘左边第二块’选择对应的显示器编号";
    case SlotList::组合框3:
      return "请先为‘右边第二块’选择对应的显示器编号";
    case SlotList::组合框4:
      return "请先为‘右边第三块’选择对应的显示器编号";
    case SlotList::组合框5:
      return "请先为‘上边屏幕’选择对应的显示器编号";
    case SlotList::组合框6:
      return "请先为‘下边屏幕’选择对应的显示器编号";
  }
  return {};
}

PlacementResult ComputeOffsets(PlacementRadio radio, ScreenSize primary, const SlotChoices& slots) {
  using enum SlotList;
  // The lists the placement reads, in the order they are checked.
  struct Needed {
    std::array<SlotList, 2> lists;
    std::size_t count;
  };
  auto needed = [radio]() -> Needed {
    switch (radio) {
      case PlacementRadio::单选框1:
      case PlacementRadio::单选框4:
        return {{组合框3}, 1};
      case PlacementRadio::单选框2:
      case PlacementRadio::单选框3:
        return {{组合框3, 组合框4}, 2};
      case PlacementRadio::单选框8:
      case PlacementRadio::单选框6:
        return {{组合框2}, 1};
      case PlacementRadio::单选框7:
      case PlacementRadio::单选框5:
        return {{组合框2, 组合框1}, 2};
      case PlacementRadio::单选框10:
      case PlacementRadio::单选框9:
        return {{组合框5}, 1};
      case PlacementRadio::单选框12:
      case PlacementRadio::单选框11:
        return {{组合框6}, 1};
    }
    return {{}, 0};
  }();

  PlacementResult result;
  for (std::size_t i = 0; i < needed.count; ++i) {
    const SlotList list = needed.lists[i];
    if (!slots[static_cast<std::size_t>(list)]) {
      result.message = MissingChoiceMessage(list);
      return result;
    }
  }

  // Only the lists checked above are read.
  auto size = [&slots](SlotList list) { return *slots[static_cast<std::size_t>(list)]; };
  const int wp = primary.width;
  const int hp = primary.height;
  switch (radio) {
    case PlacementRadio::单选框1:
      result.left = wp;
      result.top = 0;
      break;
    case PlacementRadio::单选框4:
      result.left = wp;
      result.top = hp - size(组合框3).height;
      break;
    case PlacementRadio::单选框2:
      result.left = wp + size(组合框3).width;
      result.top = 0;
      break;
    case PlacementRadio::单选框3:
      result.left = wp + size(组合框3).width;
      result.top = hp - size(组合框4).height;
      break;
    case PlacementRadio::单选框8:
      result.left = -size(组合框2).width;
      result.top = 0;
      break;
    case PlacementRadio::单选框6:
      result.left = -size(组合框2).width;
      result.top = hp - size(组合框2).height;
      break;
    case PlacementRadio::单选框7:
      result.left = -size(组合框1).width - size(组合框2).width;
      result.top = 0;
      break;
    case PlacementRadio::单选框5:
      result.left = -size(组合框1).width - size(组合框2).width;
      result.top = hp - size(组合框1).height;
      break;
    case PlacementRadio::单选框10:
      result.left = wp - size(组合框5).width;
      result.top = -size(组合框5).height;
      break;
    case PlacementRadio::单选框9:
      result.left = 0;
      result.top = -size(组合框5).height;
      break;
    case PlacementRadio::单选框12:
      result.left = 0;
      result.top = hp;
      break;
    case PlacementRadio::单选框11:
      result.left = wp - size(组合框6).width;
      result.top = hp;
      break;
  }
  result.placed = true;
  return result;
}

std::string MonitorEntryText(int number, int width, int height) {
  return "显示器" + std::to_string(number) + "-" + std::to_string(width) + "*" +
         std::to_string(height);
}

std::string OffsetText(int value) { return std::to_string(value); }

}  // namespace vantrel
