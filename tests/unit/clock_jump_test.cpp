#include "clock/clock_jump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vantrel {
namespace {

constexpr std::int64_t kHour = 3600 * 1000;

TEST(ClockJumpDetectorTest, AStepBetweenTwoReadingsIsAJump) {
  const struct {
    const char* what;
    std::int64_t steady_ms;  // how far the steady clock moved between the readings
    std::int64_t system_ms;  // how far the system clock moved
    bool jumped;
  } cases[] = {
      {"a tick, both alike", 100, 100, false},
      {"a tick, the coarse clock a step late", 100, 84, false},
      {"a tick, the coarse clock a step early", 100, 116, false},
      {"slewed", 1000, 1005, false},
      {"250 ms forward, at the threshold", 100, 350, false},
      {"251 ms forward", 100, 351, true},
      {"250 ms back, at the threshold", 100, -150, false},
      {"251 ms back", 100, -151, true},
      {"0.5 s back", 100, -400, true},
      {"0.5 s forward", 100, 600, true},
      {"2 s back", 100, -1900, true},
      {"2 s forward", 100, 2100, true},
      {"20 s back", 100, -19900, true},
      {"20 s forward", 100, 20100, true},
      {"an hour back", 100, 100 - kHour, true},
      {"an hour forward", 100, 100 + kHour, true},
      {"a busy window, ticks 3 s apart, no step", 3000, 3000, false},
      {"a busy window, ticks 3 s apart, 20 s back", 3000, -17000, true},
      {"the system clock stood still for a second", 1000, 0, true},
  };
  for (const auto& c : cases) {
    ClockJumpDetector detector;
    const std::int64_t steady = 5'000'000;
    const std::int64_t system = 1'781'000'000'000;
    EXPECT_FALSE(detector.Jumped(steady, system)) << c.what << ": the first reading";
    EXPECT_EQ(detector.Jumped(steady + c.steady_ms, system + c.system_ms), c.jumped) << c.what;
  }
}

TEST(ClockJumpDetectorTest, EachStepIsReportedOnceFromTheReadingThatFoundIt) {
  // Readings 100 ms apart on the steady clock; the system clock steps back
  // 20 s before the third and forward an hour before the sixth.
  const struct {
    std::int64_t system_ms;
    bool jumped;
  } readings[] = {
      {1000, false},   {1100, false},          {-18800, true},          {-18700, false},
      {-18600, false}, {-18500 + kHour, true}, {-18400 + kHour, false},
  };
  ClockJumpDetector detector;
  std::int64_t steady = 0;
  std::vector<bool> found;
  std::vector<bool> expected;
  for (const auto& r : readings) {
    found.push_back(detector.Jumped(steady, r.system_ms));
    expected.push_back(r.jumped);
    steady += 100;
  }
  EXPECT_EQ(found, expected);
}

TEST(ClockJumpDetectorTest, SmallDifferencesDoNotAddUp) {
  // A clock slewed by 20 ms at every reading drifts away from the steady one
  // by seconds in the end, without ever stepping.
  ClockJumpDetector detector;
  int jumps = 0;
  for (std::int64_t i = 0; i < 500; ++i) jumps += detector.Jumped(i * 100, i * 120) ? 1 : 0;
  EXPECT_EQ(jumps, 0);
}

}  // namespace
}  // namespace vantrel
