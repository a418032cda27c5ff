#pragma once
// The arithmetic of the monitor arrangement window: where the clock's top-left
// corner goes, in desktop pixels from the primary monitor's top-left corner,
// for the monitor the user placed in one of the six slots around the primary
// one. Portable: the window feeds it the sizes and shows the outcome.

#include <array>
#include <optional>
#include <string>

namespace vantrel {

// The twelve placements, in the order the arrangement window shows their
// radio buttons: slot by slot from the left, then above and below. The name
// says the slot and which edges line up with the primary monitor's ("Top"
// top edges, "Bottom" bottom edges, "Left" left edges, "Right" right edges).
enum class PlacementRadio {
  LeftThirdTop,       // 左第三块偏上
  LeftThirdBottom,    // 左第三块偏下
  LeftSecondTop,      // 左第二块偏上
  LeftSecondBottom,   // 左第二块偏下
  RightSecondTop,     // 右第二块偏上
  RightSecondBottom,  // 右第二块偏下
  RightThirdTop,      // 右第三块偏上
  RightThirdBottom,   // 右第三块偏下
  AboveRight,         // 上面偏右
  AboveLeft,          // 上面偏左
  BelowLeft,          // 下面偏左
  BelowRight,         // 下面偏右
};

// The six slot lists around the primary monitor.
enum class SlotList {
  LeftThird,
  LeftSecond,
  RightSecond,
  RightThird,
  Above,
  Below,
};

// A monitor whose mode cannot be read is 0 x 0.
struct ScreenSize {
  int width = 0;
  int height = 0;
};

// The size of the monitor chosen in each slot list, indexed by SlotList;
// empty where the list has no selection.
using SlotChoices = std::array<std::optional<ScreenSize>, 6>;

struct PlacementResult {
  // False when a list the placement needs has no selection; `message` then
  // holds that list's message and left and top are 0.
  bool placed = false;
  std::string message;
  int left = 0;
  int top = 0;
};

// The message shown when `list` has no selection.
std::string MissingChoiceMessage(SlotList list);

// Checks the lists the radio's placement needs in its order and stops at the
// first without a selection; otherwise computes left and top from the primary
// monitor's size and the chosen monitors' sizes.
PlacementResult ComputeOffsets(PlacementRadio radio, ScreenSize primary, const SlotChoices& slots);

// The text of list entry `number`: 显示器2-1920*1080.
std::string MonitorEntryText(int number, int width, int height);

// Decimal text of an offset, "-" in front when negative.
std::string OffsetText(int value);

}  // namespace vantrel
