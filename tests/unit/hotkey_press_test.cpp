#include "hotkeys/hotkey_press.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace vantrel {
namespace {

// One thing that happens to a combination: a hotkey message at a time with
// the keys read then (and whether it must count as a press), or a poll.
struct Step {
  enum Kind { Message, Poll } kind;
  std::uint32_t timeMs;  // messages only
  bool keyDown;
  bool press;  // messages only: the expected answer
  bool heldAfter;
};

Step Msg(std::uint32_t timeMs, bool keyDown, bool press) {
  return {Step::Message, timeMs, keyDown, press, true};
}
Step PollDown() { return {Step::Poll, 0, true, false, true}; }
Step PollUp() { return {Step::Poll, 0, false, false, false}; }

struct SequenceCase {
  const char* name;
  std::vector<Step> steps;
};

constexpr bool kDown = true;
constexpr bool kUp = false;

TEST(HotkeyPressTest, Sequences) {
  const SequenceCase cases[] = {
      {"first message is a press", {Msg(1000, kDown, true)}},
      {"a quick tap read released at its own message is a press", {Msg(1000, kUp, true)}},
      {"repeats while held and polled act not",
       {Msg(1000, kDown, true), PollDown(), Msg(1500, kDown, false), PollDown(),
        Msg(1533, kDown, false), Msg(1566, kDown, false), PollDown(), Msg(1600, kDown, false)}},
      {"a repeat handled just after the release, before the poll saw it, acts not",
       {Msg(1000, kDown, true), PollDown(), Msg(1500, kDown, false), PollDown(),
        Msg(1533, kUp, false), PollUp()}},
      {"a press after the poll saw the release acts",
       {Msg(1000, kDown, true), PollDown(), Msg(1500, kDown, false), PollUp(),
        Msg(1700, kDown, true), PollDown(), Msg(2200, kDown, false)}},
      {"polls of the released keys keep it released",
       {Msg(1000, kDown, true), PollUp(), PollUp(), Msg(1100, kDown, true)}},
      {"a release no poll saw shows in the keys at the next message",
       {Msg(1000, kDown, true), Msg(1200, kUp, true), Msg(1300, kUp, true)}},
      {"without polls, keys still down at the next message make it a repeat",
       {Msg(1000, kDown, true), Msg(1500, kDown, false), Msg(1533, kDown, false)}},
      {"a long gap means a release in between, even with keys stuck down",
       {Msg(1000, kDown, true), PollDown(),
        Msg(1000 + HotkeyPress::kLongestRepeatGapMs, kDown, false), PollDown(),
        Msg(2500 + HotkeyPress::kLongestRepeatGapMs + 1, kDown, true), PollDown(),
        Msg(2500 + HotkeyPress::kLongestRepeatGapMs + 40, kDown, false)}},
      {"the gap is measured across the tick's wrap-around",
       {Msg(0xFFFFFFF0u, kDown, true), PollDown(), Msg(0x00000010u, kDown, false), PollDown(),
        Msg(0x00000010u + HotkeyPress::kLongestRepeatGapMs + 1, kDown, true)}},
      {"a message sent earlier than the previous one reads as a long gap",
       {Msg(5000, kDown, true), PollDown(), Msg(4000, kDown, true)}},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    HotkeyPress press;
    EXPECT_FALSE(press.Held());
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = c.steps[i];
      if (step.kind == Step::Message) {
        EXPECT_EQ(press.OnMessage(step.timeMs, step.keyDown), step.press);
      } else {
        press.OnPoll(step.keyDown);
      }
      EXPECT_EQ(press.Held(), step.heldAfter);
    }
  }
}

TEST(HotkeyPressTest, PollsOfACombinationNotHeldChangeNothing) {
  HotkeyPress press;
  press.OnPoll(kDown);
  EXPECT_FALSE(press.Held());
  // A poll that found the keys down before any message does not make the
  // first message's released keys a repeat.
  EXPECT_TRUE(press.OnMessage(1000, kUp));
}

TEST(HotkeyPressTest, AHoldOfTwoSecondsActsOnce) {
  // As a keyboard repeats: the first repeat after 500 ms, then every 33 ms,
  // with a poll every 20 ms; the keys are released at 2000 ms.
  HotkeyPress press;
  int presses = 0;
  std::uint32_t nextMessage = 0;
  for (std::uint32_t t = 0; t <= 2100; ++t) {
    const bool down = t < 2000;
    if (down && t == nextMessage) {
      presses += press.OnMessage(t, down) ? 1 : 0;
      nextMessage = t == 0 ? 500 : t + 33;
    }
    if (t % 20 == 10) press.OnPoll(down);
  }
  EXPECT_EQ(presses, 1);
  EXPECT_FALSE(press.Held());
  EXPECT_TRUE(press.OnMessage(2200, kDown));
}

TEST(HotkeyPressTest, ZeroFilledMemoryIsACombinationNotHeld) {
  static_assert(std::is_trivially_copyable_v<HotkeyPress>);
  alignas(HotkeyPress) unsigned char bytes[sizeof(HotkeyPress)];
  std::memset(bytes, 0, sizeof bytes);
  HotkeyPress press;
  std::memcpy(static_cast<void*>(&press), bytes, sizeof bytes);
  EXPECT_FALSE(press.Held());
  EXPECT_TRUE(press.OnMessage(1000, kDown));
  EXPECT_FALSE(press.OnMessage(1033, kDown));
}

}  // namespace
}  // namespace vantrel
