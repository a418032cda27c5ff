#include "monitors/placement.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace vantrel {
namespace {

// Sums and differences of two int sizes can leave the int range; they are
// made in 64 bits and held to it.
int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

}  // namespace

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
  auto width = [&slots](SlotList list) -> std::int64_t {
    return slots[static_cast<std::size_t>(list)]->width;
  };
  auto height = [&slots](SlotList list) -> std::int64_t {
    return slots[static_cast<std::size_t>(list)]->height;
  };
  const std::int64_t wp = primary.width;
  const std::int64_t hp = primary.height;
  std::int64_t left = 0;
  std::int64_t top = 0;
  switch (radio) {
    case PlacementRadio::单选框1:
      left = wp;
      top = 0;
      break;
    case PlacementRadio::单选框4:
      left = wp;
      top = hp - height(组合框3);
      break;
    case PlacementRadio::单选框2:
      left = wp + width(组合框3);
      top = 0;
      break;
    case PlacementRadio::单选框3:
      left = wp + width(组合框3);
      top = hp - height(组合框4);
      break;
    case PlacementRadio::单选框8:
      left = -width(组合框2);
      top = 0;
      break;
    case PlacementRadio::单选框6:
      left = -width(组合框2);
      top = hp - height(组合框2);
      break;
    case PlacementRadio::单选框7:
      left = -width(组合框1) - width(组合框2);
      top = 0;
      break;
    case PlacementRadio::单选框5:
      left = -width(组合框1) - width(组合框2);
      top = hp - height(组合框1);
      break;
    case PlacementRadio::单选框10:
      left = wp - width(组合框5);
      top = -height(组合框5);
      break;
    case PlacementRadio::单选框9:
      left = 0;
      top = -height(组合框5);
      break;
    case PlacementRadio::单选框12:
      left = 0;
      top = hp;
      break;
    case PlacementRadio::单选框11:
      left = wp - width(组合框6);
      top = hp;
      break;
  }
  result.left = ClampToInt(left);
  result.top = ClampToInt(top);
  result.placed = true;
  return result;
}

std::string MonitorEntryText(int number, int width, int height) {
  return "显示器" + std::to_string(number) + "-" + std::to_string(width) + "*" +
         std::to_string(height);
}

std::string OffsetText(int value) { return std::to_string(value); }

}  // namespace vantrel
