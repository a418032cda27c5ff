#include "settings/monitor_choice.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vantrel {

void PrintTo(const MonitorItem& item, std::ostream* os) {
  *os << "{\"" << item.text << "\", " << item.number << "}";
}

namespace {

TEST(MonitorConnectedTest, OnlyTheListedNumbers) {
  const struct {
    int number, count;
    bool connected;
  } cases[] = {
      {1, 1, true},   {2, 2, true},  {2, 1, false}, {0, 1, false},
      {-1, 1, false}, {1, 0, false}, {3, 2, false}, {2147483647, 2, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MonitorConnected(c.number, c.count), c.connected) << c.number << " of " << c.count;
  }
}

TEST(ListMonitorsTest, ListsTheConnectedMonitorsAndKeepsTheChosenOne) {
  const std::vector<MonitorSize> two = {{1920, 1080}, {1280, 1024}};
  const std::vector<MonitorSize> one = {{1920, 1080}};
  const struct {
    const char* what;
    std::vector<MonitorSize> sizes;
    int chosen;
    const char* lines;
    std::vector<MonitorItem> items;
    int selected;
  } cases[] = {
      {"second of two",
       two,
       2,
       "显示器1:1920*1080\r\n显示器2:1280*1024\r\n",
       {{"显示器1", 1}, {"显示器2", 2}},
       1},
      {"first of two",
       two,
       1,
       "显示器1:1920*1080\r\n显示器2:1280*1024\r\n",
       {{"显示器1", 1}, {"显示器2", 2}},
       0},
      {"second of one: kept, said to be missing",
       one,
       2,
       "显示器1:1920*1080\r\n",
       {{"显示器1", 1}, {"显示器2（未连接）", 2}},
       1},
      {"fifth of two",
       two,
       5,
       "显示器1:1920*1080\r\n显示器2:1280*1024\r\n",
       {{"显示器1", 1}, {"显示器2", 2}, {"显示器5（未连接）", 5}},
       2},
      {"none chosen", one, 0, "显示器1:1920*1080\r\n", {{"显示器1", 1}}, -1},
      {"a negative number", one, -3, "显示器1:1920*1080\r\n", {{"显示器1", 1}}, -1},
      {"no monitors at all", {}, 1, "", {{"显示器1（未连接）", 1}}, 0},
      {"no monitors, none chosen", {}, 0, "", {}, -1},
      {"a monitor without a mode", {{0, 0}}, 1, "显示器1:0*0\r\n", {{"显示器1", 1}}, 0},
  };
  for (const auto& c : cases) {
    const MonitorChoice choice = ListMonitors(c.sizes, c.chosen);
    EXPECT_EQ(choice.lines, c.lines) << c.what;
    EXPECT_EQ(choice.items, c.items) << c.what;
    EXPECT_EQ(choice.selected, c.selected) << c.what;
  }
}

TEST(ListMonitorsTest, TheMissingItemSaysWhichMonitorIsNotConnected) {
  const MonitorChoice choice = ListMonitors({{1920, 1080}}, 2);
  ASSERT_EQ(choice.selected, 1);
  const std::string& text = choice.items[1].text;
  EXPECT_NE(text.find("显示器2"), std::string::npos) << text;
  EXPECT_NE(text.find("未连接"), std::string::npos) << text;
  EXPECT_EQ(choice.items[1].number, 2);
}

}  // namespace
}  // namespace vantrel
