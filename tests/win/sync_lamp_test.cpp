#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "timesync/sync_lamp_service.h"

// The fake servers are built into this test program only.
#include "tests/support/fake_ntp_server.cpp"

namespace vantrel {
namespace {

using testing_support::Answering;
using testing_support::FakeNtpServers;
using testing_support::FakeReply;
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
    window_ =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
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

// Moves the receive and transmit times of an answer by `ms`: a server whose
// clock is that much further ahead.
void ShiftAnswer(NtpPacket& packet, std::int64_t ms) {
  for (const std::size_t at : {std::size_t{32}, std::size_t{40}}) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) value = (value << 8) | packet[at + i];
    value += static_cast<std::uint64_t>(ms * 4294967296LL / 1000);
    for (std::size_t i = 8; i-- > 0;) {
      packet[at + i] = static_cast<std::uint8_t>(value & 0xff);
      value >>= 8;
    }
  }
}

// A server `ahead_ms` ahead for the first request and `then_ms` ahead for
// every later one; the first answer comes `first_delay_ms` after its request.
FakeServerScript AheadThen(std::int64_t ahead_ms, std::int64_t then_ms,
                           std::uint32_t first_delay_ms = 0) {
  FakeReply first;
  first.delay_ms = first_delay_ms;
  FakeReply later;
  later.tamper = [shift = then_ms - ahead_ms](NtpPacket& p) { ShiftAnswer(p, shift); };
  FakeServerScript script;
  script.ahead_ms = ahead_ms;
  script.by_request = {{first}, {later}};
  return script;
}

TEST_F(SyncLampServiceTest, AClockChangeGreysTheLampUntilTheAnswerAfterIt) {
  const struct {
    const char* what;
    std::int64_t ahead_ms;  // the servers against this PC before the change
    std::int64_t then_ms;   // and after it
    LampState before;
    LampState after;
  } cases[] = {
      {"green, then the PC clock set 5 minutes wrong", 40, 300'000, LampState::Green,
       LampState::Red},
      {"red, then set right", 3000, 20, LampState::Red, LampState::Green},
      {"green, then set 0.3 s wrong", 20, -300, LampState::Green, LampState::Amber},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeNtpServers fake({AheadThen(c.ahead_ms, c.then_ms)});
    ASSERT_TRUE(fake.Ready());
    // The lamp's monotonic clock, moved on by the test.
    std::uint64_t ticks = 5'000'000;
    SyncLampService lamp(window_, fake.Servers(), [&ticks] { return ticks; });
    ASSERT_EQ(TickUntilLit(lamp), c.before);
    // 10 s after that query the PC clock is changed: grey at the next tick.
    ticks += 10'000;
    lamp.ClockChanged();
    EXPECT_EQ(lamp.Tick(true), LampState::Grey);
    // No query until 64 s after the last one started: grey meanwhile.
    for (const std::uint64_t at : {20'000, 40'000, 63'999}) {
      ticks = 5'000'000 + at;
      EXPECT_EQ(lamp.Tick(true), LampState::Grey);
    }
    Sleep(200);
    EXPECT_EQ(lamp.Tick(true), LampState::Grey);
    EXPECT_EQ(fake.RequestCounts(), std::vector<int>{1});
    // Then it asks at once, and the new answer decides.
    ticks = 5'000'000 + 64'000;
    EXPECT_EQ(TickUntilLit(lamp), c.after);
    EXPECT_EQ(fake.RequestCounts(), std::vector<int>{2});
  }
}

TEST_F(SyncLampServiceTest, AnAnswerMeasuredAcrossAClockChangeIsNotTaken) {
  // The first answer (5 min off) is on its way when the clock changes.
  FakeNtpServers fake({AheadThen(300'000, 40, 500)});
  ASSERT_TRUE(fake.Ready());
  std::uint64_t ticks = 5'000'000;
  SyncLampService lamp(window_, fake.Servers(), [&ticks] { return ticks; });
  EXPECT_EQ(lamp.Tick(true), LampState::Grey);
  lamp.ClockChanged();
  // Its result comes and goes untaken: still grey, nothing more asked.
  for (int i = 0; i < 15; ++i) {
    ticks += 100;
    EXPECT_EQ(lamp.Tick(true), LampState::Grey);
    Sleep(100);
  }
  EXPECT_EQ(fake.RequestCounts(), std::vector<int>{1});
  ticks = 5'000'000 + 64'000;
  EXPECT_EQ(TickUntilLit(lamp), LampState::Green);
  EXPECT_EQ(fake.RequestCounts(), std::vector<int>{2});
}

}  // namespace
}  // namespace vantrel
