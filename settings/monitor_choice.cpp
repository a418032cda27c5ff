#include "settings/monitor_choice.h"

namespace vantrel {

bool MonitorConnected(int number, int count) { return number >= 1 && number <= count; }

MonitorChoice ListMonitors(const std::vector<MonitorSize>& sizes, int chosen) {
  MonitorChoice choice;
  const int count = static_cast<int>(sizes.size());
  for (int number = 1; number <= count; ++number) {
    const MonitorSize& size = sizes[static_cast<size_t>(number - 1)];
    const std::string name = "显示器" + std::to_string(number);
    choice.lines +=
        name + ":" + std::to_string(size.width) + "*" + std::to_string(size.height) + "\r\n";
    choice.items.push_back({name, number});
  }
  if (MonitorConnected(chosen, count)) {
    choice.selected = chosen - 1;
  } else if (chosen >= 1) {
    choice.items.push_back({"显示器" + std::to_string(chosen) + "（未连接）", chosen});
    choice.selected = count;
  }
  return choice;
}

}  // namespace vantrel
