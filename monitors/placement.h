#pragma once
// The arithmetic of the monitor arrangement window: where the clock's top-left
// corner goes, in desktop pixels from the primary monitor's top-left corner,
// for the monitor the user placed in one of the six slots around the primary
// one. Portable: the window feeds it the sizes and shows the outcome.

#include <array>
#include <optional>
#include <string>

namespace vantrel {

// The twelve placement radios by their form names. The caption says the slot
// and which edges line up ("偏上" top edges, "偏下" bottom edges, "偏左" left
// edges, "偏右" right edges).
enum class PlacementRadio {
  单选框1,   // 右第二块偏上
  单选框2,   // 右第三块偏上
  单选框3,   // 右第三块偏下
  单选框4,   // 右第二块偏下
  单选框5,   // 左第三块偏下
  单选框6,   // 左第二块偏下
  单选框7,   // 左第三块偏上
  单选框8,   // 左第二块偏上
  单选框9,   // 上面偏左
  单选框10,  // 上面偏右
  单选框11,  // 下面偏右
  单选框12,  // 下面偏左
};

// The six slot lists by their form names.
enum class SlotList {
  组合框1,  // left, third block
  组合框2,  // left, second block
  组合框3,  // right, second block
  组合框4,  // right, third block
  组合框5,  // above
  组合框6,  // below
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
