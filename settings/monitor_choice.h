#pragma once
// What the settings window's display page shows of the monitors: one line per
// detected monitor, the output-monitor list, and which item stays selected.
// A chosen monitor that is not connected keeps its number, as an item saying
// so, so that a save never trades it for another or for none.

#include <string>
#include <vector>

namespace vantrel {

struct MonitorSize {
  int width = 0;
  int height = 0;
};

struct MonitorItem {
  std::string text;  // GBK
  int number = 0;    // 1 = the first monitor
  friend bool operator==(const MonitorItem&, const MonitorItem&) = default;
};

struct MonitorChoice {
  std::string lines;               // "显示器1:1920*1080\r\n" per detected monitor
  std::vector<MonitorItem> items;  // "显示器1", ..., then a missing chosen monitor
  int selected = -1;               // the item to select; -1 for none
};

// Monitor `number` is one of the `count` connected monitors.
bool MonitorConnected(int number, int count);

// The list for the connected monitors `sizes` (monitor i + 1 is sizes[i]) with
// monitor `chosen` selected. A chosen number of 1 or more that names no
// connected monitor gets an item of its own at the end, "显示器N（未连接）",
// carrying N, and that item is selected; 0 or below selects nothing.
MonitorChoice ListMonitors(const std::vector<MonitorSize>& sizes, int chosen);

}  // namespace vantrel
