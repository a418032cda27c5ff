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
    case PlacementRadio::RightSecondTop:
      left = wp;
      top = 0;
      break;
    case PlacementRadio::RightSecondBottom:
      left = wp;
      top = hp - height(RightSecond);
      break;
    case PlacementRadio::RightThirdTop:
      left = wp + width(RightSecond);
      top = 0;
      break;
    case PlacementRadio::RightThirdBottom:
      left = wp + width(RightSecond);
      top = hp - height(RightThird);
      break;
    case PlacementRadio::LeftSecondTop:
      left = -width(LeftSecond);
      top = 0;
      break;
    case PlacementRadio::LeftSecondBottom:
      left = -width(LeftSecond);
      top = hp - height(LeftSecond);
      break;
    case PlacementRadio::LeftThirdTop:
      left = -width(LeftThird) - width(LeftSecond);
      top = 0;
      break;
    case PlacementRadio::LeftThirdBottom:
      left = -width(LeftThird) - width(LeftSecond);
      top = hp - height(LeftThird);
      break;
    case PlacementRadio::AboveRight:
      left = wp - width(Above);
      top = -height(Above);
      break;
    case PlacementRadio::AboveLeft:
      left = 0;
      top = -height(Above);
      break;
    case PlacementRadio::BelowLeft:
      left = 0;
      top = hp;
      break;
    case PlacementRadio::BelowRight:
      left = wp - width(Below);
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
