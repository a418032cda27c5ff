#include "clock/cues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "clock/date_time.h"

namespace vantrel {
namespace {

// Unix seconds on a clock in UTC+8 without daylight saving; DateTime 0 is not used here.
class FixedZone : public ZoneConversions {
 public:
  std::int64_t ToUnix(DateTime value) const override {
    return ToLinearSeconds(value) - kUnixEpoch - kOffset;
  }
  DateTime FromUnix(std::int64_t seconds) const override {
    return FromLinearSeconds(seconds + kUnixEpoch + kOffset);
  }

 private:
  static constexpr std::int64_t kUnixEpoch = std::int64_t{25569} * 86400;
  static constexpr std::int64_t kOffset = 8 * 3600;
};

const FixedZone kZone;

// A one-minute programme starting at 20:00:00, ending at 20:01:00.
const Schedule kMinute{"2024/5/1/20/0/0", "1", "", ""};
const CueSettings kNone{};
const CueSettings kAll{40, 20, 10, true};

DateTime At(const char* slash_form) { return ParseDateTime(slash_form); }

RowCue Plain(Rgb colour) { return {RowPhase::Normal, false, colour, std::nullopt, colour}; }

TEST(CueSettingsFromTest, ReadsTheTextsOffWhenMissingZeroNegativeOrUnreadable) {
  struct Case {
    const char *warning, *danger, *blink, *overtime;
    CueSettings expected;
  } cases[] = {
      {"", "", "", "", {0, 0, 0, false}},
      {"0", "0", "0", "假", {0, 0, 0, false}},
      {"40", "20", "10", "真", {40, 20, 10, true}},
      {"-5", "abc", "90.5", "true", {0, 0, 90, false}},
      {" 7", "+3", "99999999999", "真 ", {7, 3, 2147483647, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.warning) + "|" + c.danger + "|" + c.blink + "|" + c.overtime);
    EXPECT_EQ(CueSettingsFrom(c.warning, c.danger, c.blink, c.overtime), c.expected);
  }
}

TEST(OvertimeTextTest, CountsUpWithAPlus) {
  EXPECT_EQ(OvertimeText(0), "+00:00:00");
  EXPECT_EQ(OvertimeText(5), "+00:00:05");
  EXPECT_EQ(OvertimeText(12), "+00:00:12");
  EXPECT_EQ(OvertimeText(3725), "+01:02:05");
  EXPECT_EQ(OvertimeText(360000), "+100:00:00");
}

TEST(DimmedTest, AThirdOfEachChannel) {
  EXPECT_EQ(Dimmed(kCueGreen), (Rgb{0, 85, 0}));
  EXPECT_EQ(Dimmed(kCueRed), (Rgb{85, 0, 0}));
  EXPECT_EQ(Dimmed(kCueAmber), (Rgb{85, 58, 0}));
}

struct Case {
  const char* now;
  int millis;
  CueSettings cues;
  RowCue start, end;
};

void Check(const Case& c, const Schedule& schedule = kMinute) {
  SCOPED_TRACE(testing::Message() << c.now << " +" << c.millis << "ms, cues "
                                  << c.cues.warningSeconds << "/" << c.cues.dangerSeconds << "/"
                                  << c.cues.blinkSeconds << (c.cues.overtime ? " overtime" : ""));
  const ClockCues got = DecideCues(At(c.now), c.millis, schedule, c.cues, kZone);
  EXPECT_EQ(got.start.phase, c.start.phase);
  EXPECT_EQ(got.start.blinking, c.start.blinking);
  EXPECT_EQ(got.start.colour, c.start.colour);
  EXPECT_EQ(got.start.text, c.start.text);
  EXPECT_EQ(got.end.phase, c.end.phase);
  EXPECT_EQ(got.end.blinking, c.end.blinking);
  EXPECT_EQ(got.end.colour, c.end.colour);
  EXPECT_EQ(got.end.text, c.end.text);
}

TEST(DecideCuesTest, WithoutSettingsTheRowsKeepTheirColoursThroughTheMinute) {
  // Every second from before the start to well after the end, in both halves of the second.
  for (int second = -15; second <= 75; ++second) {
    for (int millis : {0, 499, 500, 999}) {
      const DateTime now = AddSeconds(At("2024/5/1/20/0/0"), second);
      const ClockCues got = DecideCues(now, millis, kMinute, kNone, kZone);
      EXPECT_EQ(got.start, Plain(kCueRed)) << second << " s, " << millis << " ms";
      EXPECT_EQ(got.end, Plain(kCueGreen)) << second << " s, " << millis << " ms";
    }
  }
}

TEST(DecideCuesTest, EndRowPhasesThroughTheProgramme) {
  const RowCue green = Plain(kCueGreen);
  const RowCue red = Plain(kCueRed);
  const RowCue amber{RowPhase::Warning, false, kCueAmber, std::nullopt};
  const RowCue danger{RowPhase::Danger, false, kCueRed, std::nullopt};
  const RowCue dangerBlink{RowPhase::Danger, true, kCueRed, std::nullopt};
  const RowCue dangerDim{RowPhase::Danger, true, Dimmed(kCueRed), std::nullopt};
  const RowCue over5{RowPhase::Overtime, false, kCueRed, "+00:00:05"};
  const Case cases[] = {
      // Before the start the end row rests.
      {"2024/5/1/19/59/0", 0, kAll, red, green},
      // 41 s left: still green; 40 s: amber; 21: amber; 20: red.
      {"2024/5/1/20/0/19", 0, kAll, red, green},
      {"2024/5/1/20/0/20", 0, kAll, red, amber},
      {"2024/5/1/20/0/20", 700, kAll, red, amber},
      {"2024/5/1/20/0/39", 0, kAll, red, amber},
      {"2024/5/1/20/0/40", 0, kAll, red, danger},
      {"2024/5/1/20/0/49", 600, kAll, red, danger},
      // The last ten seconds blink: bright in the first half, a third in the second.
      {"2024/5/1/20/0/50", 0, kAll, red, dangerBlink},
      {"2024/5/1/20/0/50", 499, kAll, red, dangerBlink},
      {"2024/5/1/20/0/50", 500, kAll, red, dangerDim},
      {"2024/5/1/20/0/59", 999, kAll, red, dangerDim},
      // The end second itself shows 00:00:00 in red, steady.
      {"2024/5/1/20/1/0", 600, kAll, red, danger},
      // Overtime: the time since the end, in red.
      {"2024/5/1/20/1/5", 0, kAll, red, over5},
      {"2024/5/1/20/1/5", 800, kAll, red, over5},
      {"2024/5/1/21/1/0", 0, kAll, red, {RowPhase::Overtime, false, kCueRed, "+01:00:00"}},
      // Without overtime, after the end the row is as always.
      {"2024/5/1/20/1/5", 0, {40, 20, 10, false}, red, green},
      // Only a warning: amber down to the end.
      {"2024/5/1/20/0/59", 700, {40, 0, 0, false}, red, amber},
      {"2024/5/1/20/1/0", 0, {40, 0, 0, false}, red, amber},
      // A danger threshold above the warning one: red wins.
      {"2024/5/1/20/0/30", 0, {20, 40, 0, false}, red, danger},
      // Only the blink: the digits blink in their own green.
      {"2024/5/1/20/0/55",
       500,
       {0, 0, 10, false},
       red,
       {RowPhase::Normal, true, Dimmed(kCueGreen), std::nullopt}},
      {"2024/5/1/20/0/49", 500, {0, 0, 10, false}, red, green},
      // Thresholds longer than the programme: amber from the start.
      {"2024/5/1/20/0/1", 0, {3600, 0, 0, false}, red, amber},
  };
  for (const Case& c : cases) Check(c);
}

TEST(DecideCuesTest, StartRowBlinksInTheLastSecondsBeforeTheStart) {
  const RowCue green = Plain(kCueGreen);
  const RowCue red = Plain(kCueRed);
  const RowCue bright{RowPhase::Normal, true, kCueRed, std::nullopt};
  const RowCue dim{RowPhase::Normal, true, Dimmed(kCueRed), std::nullopt};
  const Case cases[] = {
      {"2024/5/1/19/59/49", 600, kAll, red, green},   // 11 s to go
      {"2024/5/1/19/59/50", 0, kAll, bright, green},  // 10 s to go
      {"2024/5/1/19/59/50", 500, kAll, dim, green},
      {"2024/5/1/19/59/59", 100, kAll, bright, green},  // 1 s to go
      {"2024/5/1/19/59/59", 900, kAll, dim, green},
      // The start second: 00:00:00 under the counting-down caption, steady.
      {"2024/5/1/20/0/0", 700, kAll, red, green},
      // Counting up: steady.
      {"2024/5/1/20/0/1", 700, kAll, red, green},
      {"2024/5/1/19/59/55", 700, {40, 20, 0, true}, red, green},
  };
  for (const Case& c : cases) Check(c);
}

TEST(DecideCuesTest, OvertimeEndsWhenTheStartMovesOn) {
  // The start moved to the next day (the automatic move, Alt+R): the end row rests again.
  const Schedule moved{"2024/5/2/20/0/0", "1", "真", "0"};
  Check({"2024/5/1/20/1/5", 0, kAll, Plain(kCueRed), Plain(kCueGreen)}, moved);
}

TEST(DecideCuesTest, AProgrammeOfNoLengthNeverWarns) {
  const Schedule empty{"2024/5/1/20/0/0", "", "", ""};
  // Once started, its end has passed: overtime counts from the start.
  Check({"2024/5/1/20/0/3",
         0,
         kAll,
         Plain(kCueRed),
         {RowPhase::Overtime, false, kCueRed, "+00:00:03"}},
        empty);
  Check({"2024/5/1/20/0/3", 0, {40, 20, 10, false}, Plain(kCueRed), Plain(kCueGreen)}, empty);
}

TEST(DecideCuesTest, ALengthInSecondsMovesTheEndCues) {
  // The one-minute programme cut to 45 seconds: the end at 20:00:45, not 20:01:00.
  Schedule short_programme = kMinute;
  short_programme.lengthSeconds = 45;
  const RowCue danger{RowPhase::Danger, false, kCueRed, std::nullopt};
  const RowCue amber{RowPhase::Warning, false, kCueAmber, std::nullopt};
  const RowCue overtime{RowPhase::Overtime, false, kCueRed, std::string("+00:00:05")};
  const CueSettings warn{40, 20, 0, true};
  const Case cases[] = {
      {"2024/5/1/20/0/10", 0, warn, Plain(kCueRed), amber},    // 35 left
      {"2024/5/1/20/0/30", 0, warn, Plain(kCueRed), danger},   // 15 left
      {"2024/5/1/20/0/50", 0, warn, Plain(kCueRed), overtime}, // 5 past the end
  };
  for (const Case& c : cases) Check(c, short_programme);
}

TEST(DecideCuesTest, TheBrightColourIsTheRowsColourInBothHalvesOfTheBlink) {
  // What the control port reports for a blinking row: the colour of its bright half.
  for (int second = -15; second <= 75; ++second) {
    for (int millis : {0, 499, 500, 999}) {
      const DateTime now = AddSeconds(At("2024/5/1/20/0/0"), second);
      const ClockCues got = DecideCues(now, millis, kMinute, kAll, kZone);
      for (const RowCue* row : {&got.start, &got.end}) {
        const bool dim = row->blinking && millis >= 500;
        EXPECT_EQ(row->colour, dim ? Dimmed(row->bright) : row->bright)
            << second << " s, " << millis << " ms";
      }
    }
  }
  EXPECT_EQ(DecideCues(At("2024/5/1/20/0/55"), 700, kMinute, kAll, kZone).end.bright, kCueRed);
  EXPECT_EQ(DecideCues(At("2024/5/1/20/0/25"), 700, kMinute, kAll, kZone).end.bright, kCueAmber);
}

}  // namespace
}  // namespace vantrel
