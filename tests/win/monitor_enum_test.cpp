// Monitor enumeration on the test desktop: one 1920 x 1080 screen.

#include "monitors/monitor_enum.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(MonitorEnumTest, CountsTheDesktopsMonitorsAfreshEachTime) {
  const int first = CountMonitors();
  EXPECT_EQ(first, GetSystemMetrics(SM_CMONITORS));
  EXPECT_GE(first, 1);
  EXPECT_EQ(MonitorHandles().size(), static_cast<size_t>(first));
  // A second enumeration replaces the first instead of adding to it.
  EXPECT_EQ(CountMonitors(), first);
  EXPECT_EQ(MonitorHandles().size(), static_cast<size_t>(first));
}

TEST(MonitorEnumTest, FirstDeviceReportsThePrimaryScreensMode) {
  const MonitorMode mode = QueryMonitorMode(0);
  EXPECT_EQ(mode.width, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(mode.height, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_GT(mode.bitsPerPixel, 0);
}

TEST(MonitorEnumTest, OrdinalsWithoutADeviceGiveAllZeros) {
  for (int ordinal : {-1, -2147483647 - 1, 64, 2147483647}) {
    SCOPED_TRACE(ordinal);
    const MonitorMode mode = QueryMonitorMode(ordinal);
    EXPECT_EQ(mode.bitsPerPixel, 0);
    EXPECT_EQ(mode.width, 0);
    EXPECT_EQ(mode.height, 0);
    EXPECT_EQ(mode.refreshRate, 0);
  }
}

}  // namespace
}  // namespace vantrel
