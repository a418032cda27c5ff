#include "monitors/placement.h"

#include <array>
#include <cstddef>

namespace vantrel {

std::string MissingChoiceMessage(SlotList list) {
  switch (list) {
    case SlotList::LeftThird:
      return "请先为‘左边第三块’选择对应的显示器编号";
    case SlotList::LeftSecond:
      return "请先为‘左边第二块’选择对应的显示器编号";
    case SlotList::RightSecond:
      return "请先为‘右边第二块’选择对应的显示器编号";
    case SlotList::RightThird:
      return "请先为‘右边第三块’选择对应的显示器编号";
    case SlotList::Above:
      return "请先为‘上边屏幕’选择对应的显示器编号";
    case SlotList::Below:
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
      case PlacementRadio::RightSecondTop:
      case PlacementRadio::RightSecondBottom:
        return {{RightSecond}, 1};
      case PlacementRadio::RightThirdTop:
      case PlacementRadio::RightThirdBottom:
        return {{RightSecond, RightThird}, 2};
      case PlacementRadio::LeftSecondTop:
      case PlacementRadio::LeftSecondBottom:
        return {{LeftSecond}, 1};
      case PlacementRadio::LeftThirdTop:
      case PlacementRadio::LeftThirdBottom:
        return {{LeftSecond, LeftThird}, 2};
      case PlacementRadio::AboveRight:
      case PlacementRadio::AboveLeft:
        return {{Above}, 1};
      case PlacementRadio::BelowLeft:
      case PlacementRadio::BelowRight:
        return {{Below}, 1};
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
    case PlacementRadio::RightSecondTop:
      result.left = wp;
      result.top = 0;
      break;
    case PlacementRadio::RightSecondBottom:
      result.left = wp;
      result.top = hp - size(RightSecond).height;
      break;
    case PlacementRadio::RightThirdTop:
      result.left = wp + size(RightSecond).width;
      result.top = 0;
      break;
    case PlacementRadio::RightThirdBottom:
      result.left = wp + size(RightSecond).width;
      result.top = hp - size(RightThird).height;
      break;
    case PlacementRadio::LeftSecondTop:
      result.left = -size(LeftSecond).width;
      result.top = 0;
      break;
    case PlacementRadio::LeftSecondBottom:
      result.left = -size(LeftSecond).width;
      result.top = hp - size(LeftSecond).height;
      break;
    case PlacementRadio::LeftThirdTop:
      result.left = -size(LeftThird).width - size(LeftSecond).width;
      result.top = 0;
      break;
    case PlacementRadio::LeftThirdBottom:
      result.left = -size(LeftThird).width - size(LeftSecond).width;
      result.top = hp - size(LeftThird).height;
      break;
    case PlacementRadio::AboveRight:
      result.left = wp - size(Above).width;
      result.top = -size(Above).height;
      break;
    case PlacementRadio::AboveLeft:
      result.left = 0;
      result.top = -size(Above).height;
      break;
    case PlacementRadio::BelowLeft:
      result.left = 0;
      result.top = hp;
      break;
    case PlacementRadio::BelowRight:
      result.left = wp - size(Below).width;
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
