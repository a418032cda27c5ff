#include "timesync/sync_lamp_service.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

// The fake servers are built into this test program only.
#include "tests/support/fake_ntp_server.cpp"

namespace vantrel {
namespace {

using testing_support::Answering;
using testing_support::FakeNtpServers;
using testing_support::FakeServerScript;
using testing_support::Silent;

// The PC clock less the monotonic clock, in ms: steps when someone sets the PC clock.
std::int64_t ClockAgainstTicks() {
  return ReadUtcClock() / kNanosPerMilli - static_cast<std::int64_t>(GetTickCount64());
}

// Ticks the lamp as the clock does, every 100 ms, until it leaves grey (at most `limit_ms`).
LampState TickUntilLit(SyncLampService& lamp, std::uint64_t limit_ms = 8000) {
  const std::uint64_t deadline = GetTickCount64() + limit_ms;
  LampState state = LampState::Grey;
  while ((state = lamp.Tick(true)) == LampState::Grey && GetTickCount64() < deadline) Sleep(100);
  return state;
}

class SyncLampServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                              nullptr);
    ASSERT_NE(window_, nullptr);
    clock_before_ = ClockAgainstTicks();
  }
  void TearDown() override {
    // The lamp only looks: the PC clock never moved.
    EXPECT_LT(std::llabs(ClockAgainstTicks() - clock_before_), 100);
    DestroyWindow(window_);
  }

  HWND window_ = nullptr;
  std::int64_t clock_before_ = 0;
};

TEST_F(SyncLampServiceTest, ColourOfTheOffsetGreyBeforeTheFirstAnswer) {
  const struct {
    const char* what;
    FakeServerScript script;
    LampState state;
  } cases[] = {
      {"40 ms ahead", Answering(40, 4), LampState::Green},
      {"40 ms behind", Answering(-40, 4), LampState::Green},
      {"300 ms ahead", Answering(300, 4), LampState::Amber},
      {"3 s ahead", Answering(3000, 4), LampState::Red},
      {"3 s behind", Answering(-3000, 4), LampState::Red},
      {"no server answers", Silent(), LampState::Red},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeNtpServers fake({c.script});
    ASSERT_TRUE(fake.Ready());
    SyncLampService lamp(window_, fake.Servers());
    // The first tick asks; until the answer is in, grey.
    EXPECT_EQ(lamp.Tick(true), LampState::Grey);
    EXPECT_EQ(TickUntilLit(lamp), c.state);
    // One request: the next is a quarter of an hour away.
    EXPECT_EQ(lamp.Tick(true), c.state);
    EXPECT_EQ(fake.RequestCounts(), std::vector<int>{1});
  }
}

TEST_F(SyncLampServiceTest, AsksNothingWhileOff) {
  FakeNtpServers fake({Answering(40)});
  ASSERT_TRUE(fake.Ready());
  SyncLampService lamp(window_, fake.Servers());
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(lamp.Tick(false), LampState::Grey);
    Sleep(100);
  }
  EXPECT_EQ(fake.RequestCounts(), std::vector<int>{0});
  // Switched on, it asks at once.
  EXPECT_EQ(TickUntilLit(lamp), LampState::Green);
  EXPECT_EQ(fake.RequestCounts(), std::vector<int>{1});
}

TEST_F(SyncLampServiceTest, ASilentServerIsPassedForTheNextOne) {
  FakeNtpServers fake({Silent(), Answering(300)});
  ASSERT_TRUE(fake.Ready());
  SyncLampService lamp(window_, fake.Servers());
  EXPECT_EQ(TickUntilLit(lamp), LampState::Amber);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1}));
}

}  // namespace
}  // namespace vantrel
