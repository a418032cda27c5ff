#include "ui/message_placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/support/desktop_rects.h"

namespace vantrel::ui {

namespace {

using namespace test_monitors;

// A window of `width` x `height` whose top-left corner is at x, y.
constexpr DesktopRect At(int x, int y, int width = 600, int height = 400) {
  return {x, y, x + width, y + height};
}

struct Case {
  const char* name;
  std::vector<DesktopRect> monitors;
  DesktopRect clock;
  std::optional<DesktopRect> settings;
  std::optional<DesktopRect> expected;
};

TEST(MessageMonitorTest, ChoosesAMonitorOtherThanTheClocks) {
  const Case cases[] = {
      {"one monitor: where the system puts it", {kPrimary}, kPrimary, At(100, 100), std::nullopt},
      {"no monitors", {}, kPrimary, At(100, 100), std::nullopt},
      {"clock on the second, settings on the primary",
       {kPrimary, kRight},
       kRight,
       At(100, 100),
       kPrimary},
      {"clock on the primary, settings on the second",
       {kPrimary, kRight},
       kPrimary,
       At(2000, 100),
       kRight},
      {"settings over the clock: the primary",
       {kPrimary, kRight, kLeft},
       kRight,
       At(2000, 100),
       kPrimary},
      {"settings on the third monitor", {kPrimary, kRight, kLeft}, kRight, At(-1000, 300), kLeft},
      {"the primary not listed first", {kRight, kLeft, kPrimary}, kLeft, At(-1000, 300), kPrimary},
      {"clock and settings on the primary: the first other",
       {kAbove, kPrimary, kRight},
       kPrimary,
       At(100, 100),
       kAbove},
      {"no settings window: the primary", {kPrimary, kRight}, kRight, std::nullopt, kPrimary},
      {"no settings window, clock on the primary",
       {kPrimary, kLeft},
       kPrimary,
       std::nullopt,
       kLeft},
      {"settings window on no monitor", {kPrimary, kRight}, kRight, At(9000, 9000), kPrimary},
      {"settings window across two: the one it overlaps most",
       {kPrimary, kRight, kLeft},
       kLeft,
       At(1700, 100),
       kRight},
      {"clock across two: the one it overlaps most",
       {kPrimary, kRight},
       At(1000, 0, 1920, 1080),
       std::nullopt,
       kPrimary},
      {"clock off its monitor by a few pixels",
       {kPrimary, kRight},
       At(1900, -5, 1280, 1024),
       At(100, 100),
       kPrimary},
      {"clock without size: where the system puts it",
       {kPrimary, kRight},
       At(1920, 0, 0, 0),
       At(100, 100),
       std::nullopt},
      {"clock on no monitor: where the system puts it",
       {kPrimary, kRight},
       At(-5000, 0),
       At(100, 100),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MessageMonitor(c.monitors, c.clock, c.settings), c.expected);
  }
}

TEST(CentredInTest, CentresTheBoxAndKeepsItsSize) {
  struct CentreCase {
    const char* name;
    DesktopRect area;
    int width;
    int height;
    DesktopRect expected;
  };
  const CentreCase cases[] = {
      {"primary", kPrimary, 300, 150, {810, 465, 1110, 615}},
      {"right of it", kRight, 301, 151, {2409, 436, 2710, 587}},
      {"left of and below the origin", kLeft, 200, 100, {-740, 518, -540, 618}},
      {"above it", kAbove, 400, 120, {1080, -780, 1480, -660}},
      {"larger than the monitor", kRight, 1500, 1100, {1920, 0, 3420, 1100}},
  };
  for (const CentreCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CentredIn(c.area, c.width, c.height), c.expected);
  }
}

}  // namespace
}  // namespace vantrel::ui
