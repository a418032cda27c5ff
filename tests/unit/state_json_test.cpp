// The control port's state: the schedule figures and the JSON of a snapshot.

#include "remote/state_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vantrel::remote {
namespace {

constexpr std::int64_t kUnixEpoch = 25569LL * 86400;  // 1970-01-01 as linear seconds

// A zone without daylight saving, `offset` seconds east of UTC.
class FixedZone : public ZoneConversions {
 public:
  explicit FixedZone(std::int64_t offset) : offset_(offset) {}
  std::int64_t ToUnix(DateTime value) const override {
    return ToLinearSeconds(value) - kUnixEpoch - offset_;
  }
  DateTime FromUnix(std::int64_t seconds) const override {
    return FromLinearSeconds(seconds + kUnixEpoch + offset_);
  }

 private:
  std::int64_t offset_;
};

// Jumps forward one hour at 2026-03-29 02:00 local: the programme end is
// counted on the Unix line, as the countdown does.
class SpringForwardZone : public ZoneConversions {
 public:
  std::int64_t ToUnix(DateTime value) const override {
    const std::int64_t linear = ToLinearSeconds(value);
    return linear - kUnixEpoch - (linear < Switch() ? 3600 : 7200);
  }
  DateTime FromUnix(std::int64_t seconds) const override {
    const std::int64_t before = seconds + kUnixEpoch + 3600;
    return FromLinearSeconds(before < Switch() ? before : before + 3600);
  }

 private:
  static std::int64_t Switch() {
    DateTime at = 0;
    CivilToDateTime({2026, 3, 29, 2, 0, 0}, at);
    return ToLinearSeconds(at);
  }
};

DateTime At(int y, int mo, int d, int h, int mi, int s) {
  DateTime value = 0;
  EXPECT_TRUE(CivilToDateTime({y, mo, d, h, mi, s}, value));
  return value;
}

struct FiguresCase {
  const char* name;
  const char* start;
  const char* minutes;
  DateTime now;
  ScheduleFigures expected;
};

TEST(StateJsonTest, FiguresFollowTheCountdown) {
  const FixedZone zone(8 * 3600);
  const FiguresCase cases[] = {
      {"an hour before",
       "2026/12/14/20/0/0",
       "60",
       At(2026, 12, 14, 19, 0, 0),
       {Phase::Before, 3600, 0, 7200}},
      {"at the start second itself",
       "2026/12/14/20/0/0",
       "60",
       At(2026, 12, 14, 20, 0, 0),
       {Phase::Before, 0, 0, 3600}},
      {"a second after the start",
       "2026/12/14/20/0/0",
       "60",
       At(2026, 12, 14, 20, 0, 1),
       {Phase::OnAir, 0, 1, 3599}},
      {"a second before the end",
       "2026/12/14/20/0/0",
       "60",
       At(2026, 12, 14, 20, 59, 59),
       {Phase::OnAir, 0, 3599, 1}},
      {"at the end",
       "2026/12/14/20/0/0",
       "60",
       At(2026, 12, 14, 21, 0, 0),
       {Phase::Ended, 0, 3600, 0}},
      {"after the end",
       "2026/12/14/20/0/0",
       "60",
       At(2026, 12, 14, 21, 0, 30),
       {Phase::Ended, 0, 3630, -30}},
      {"no length: ends at the start",
       "2026/12/14/20/0/0",
       "",
       At(2026, 12, 14, 20, 0, 1),
       {Phase::Ended, 0, 1, -1}},
      {"length read as its leading number",
       "2026/12/14/20/0/0",
       "90.5",
       At(2026, 12, 14, 20, 0, 0),
       {Phase::Before, 0, 0, 5400}},
      {"100 hours ahead",
       "2026/12/18/0/0/0",
       "0",
       At(2026, 12, 13, 20, 0, 0),
       {Phase::Before, 360000, 0, 360000}},
  };
  for (const FiguresCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ScheduleFigures figures = FiguresOf({c.start, c.minutes, "", ""}, c.now, zone);
    EXPECT_EQ(figures.phase, c.expected.phase);
    EXPECT_EQ(figures.secondsToStart, c.expected.secondsToStart);
    EXPECT_EQ(figures.secondsSinceStart, c.expected.secondsSinceStart);
    EXPECT_EQ(figures.secondsToEnd, c.expected.secondsToEnd);
  }
}

TEST(StateJsonTest, ALengthInSecondsSetsTheEnd) {
  const FixedZone zone(8 * 3600);
  Schedule schedule{"2026/12/14/20/0/0", "30", "", ""};
  schedule.lengthSeconds = 29 * 60 + 30;
  const ScheduleFigures onAir = FiguresOf(schedule, At(2026, 12, 14, 20, 29, 0), zone);
  EXPECT_EQ(onAir.phase, Phase::OnAir);
  EXPECT_EQ(onAir.secondsToEnd, 30);
  const ScheduleFigures ended = FiguresOf(schedule, At(2026, 12, 14, 20, 29, 31), zone);
  EXPECT_EQ(ended.phase, Phase::Ended);
  EXPECT_EQ(ended.secondsToEnd, -1);
}

TEST(StateJsonTest, TheEndIsCountedAcrossAClockChange) {
  // 01:30 + 60 minutes is 03:30 on the wall clock that night.
  const ScheduleFigures figures =
      FiguresOf({"2026/3/29/1/30/0", "60", "", ""}, At(2026, 3, 29, 3, 0, 0), SpringForwardZone());
  EXPECT_EQ(figures.phase, Phase::OnAir);
  EXPECT_EQ(figures.secondsToEnd, 1800);
}

TEST(StateJsonTest, IsoTexts) {
  EXPECT_EQ(IsoText({2026, 1, 2, 3, 4, 5}), "2026-01-02T03:04:05");
  EXPECT_EQ(IsoText({2026, 12, 14, 20, 0, 0}, 7), "2026-12-14T20:00:00.007");
  EXPECT_EQ(IsoText({2026, 12, 14, 20, 0, 0}, 999), "2026-12-14T20:00:00.999");
}

ClockSnapshot Snapshot() {
  ClockSnapshot snapshot;
  snapshot.beijingReadout = "19:00:00";
  snapshot.startCaption = "\xE5\xBC\x80\xE6\x92\xAD\xE5\x80\x92\xE8\xAE\xA1\xEF\xBC\x9A";  // UTF-8
  snapshot.startReadout = "01:00:00";
  snapshot.endReadout = "00:00:00";
  snapshot.schedule = {"2026/12/14/20/0/0", "90", "真", "30"};
  snapshot.clockShown = true;
  snapshot.cues.start = {RowPhase::Normal, false, kCueRed, std::nullopt, kCueRed};
  snapshot.cues.end = {RowPhase::Normal, false, kCueGreen, std::nullopt, kCueGreen};
  return snapshot;
}

LocalStamp StampAt(DateTime value, int millis, const ZoneConversions& zone) {
  return {DateTimeToCivil(value), millis, zone.ToUnix(value) * 1000 + millis};
}

TEST(StateJsonTest, StateCarriesEveryFigure) {
  const FixedZone zone(8 * 3600);
  const DateTime now = At(2026, 12, 14, 19, 0, 0);
  ClockSnapshot snapshot = Snapshot();
  snapshot.ntp = NtpFigures{125.25, 38.0, StampAt(now, 0, zone).unixMs - 12500};
  const auto state = nlohmann::json::parse(StateJson(snapshot, StampAt(now, 250, zone), zone));
  // Narrow literals here are GBK: the caption is the snapshot's UTF-8 bytes.
  auto expected = nlohmann::json::parse(R"({
    "readouts": {"beijing": "19:00:00", "start_caption": "", "start": "01:00:00",
                 "end": "00:00:00"},
    "local_time": "2026-12-14T19:00:00.250",
    "unix_ms": 1797246000250,
    "start": "2026-12-14T20:00:00",
    "start_setting": "2026/12/14/20/0/0",
    "programme_minutes": 90,
    "phase": "before",
    "seconds_to_start": 3600,
    "seconds_since_start": null,
    "seconds_to_end": 9000,
    "auto_reset": {"on": true, "wait": 30},
    "clock_shown": true,
    "ntp": {"offset_ms": 125.25, "round_trip_ms": 38.0, "age_s": 12.8},
    "cues": {"start": {"phase": "normal", "colour": "#ff0000", "blink": false},
             "end": {"phase": "normal", "colour": "#00ff00", "blink": false}},
    "cue_settings": {"warning_seconds": 0, "danger_seconds": 0, "blink_seconds": 0,
                     "overtime": false},
    "lamp": null,
    "clock_steps": 0,
    "programme": null,
    "next": null
  })");
  expected["readouts"]["start_caption"] = snapshot.startCaption;
  EXPECT_EQ(state, expected) << state.dump(2);
}

TEST(StateJsonTest, StateAfterTheStartWithoutNtp) {
  const FixedZone zone(0);
  ClockSnapshot snapshot = Snapshot();
  snapshot.schedule.autoReset = "假";
  snapshot.clockShown = false;
  const auto state = nlohmann::json::parse(
      StateJson(snapshot, StampAt(At(2026, 12, 14, 21, 15, 0), 0, zone), zone));
  EXPECT_EQ(state["phase"], "on_air");
  EXPECT_EQ(state["seconds_to_start"], nullptr);
  EXPECT_EQ(state["seconds_since_start"], 4500);
  EXPECT_EQ(state["seconds_to_end"], 900);
  EXPECT_EQ(state["auto_reset"]["on"], false);
  EXPECT_EQ(state["clock_shown"], false);
  EXPECT_EQ(state["ntp"], nullptr);
}

TEST(StateJsonTest, CuesAndLampAsTheClockShowsThem) {
  const FixedZone zone(0);
  const LocalStamp now = StampAt(At(2026, 12, 14, 19, 0, 0), 0, zone);
  struct Case {
    RowCue end;
    const char* phase;
    const char* colour;
    bool blink;
  } cases[] = {
      {{RowPhase::Normal, false, kCueGreen, std::nullopt, kCueGreen}, "normal", "#00ff00", false},
      {{RowPhase::Warning, false, kCueAmber, std::nullopt, kCueAmber}, "warning", "#ffb000", false},
      {{RowPhase::Danger, false, kCueRed, std::nullopt, kCueRed}, "danger", "#ff0000", false},
      // Blinking: the phase says so, the colour is the bright half's, dimmed or not now.
      {{RowPhase::Danger, true, Dimmed(kCueRed), std::nullopt, kCueRed}, "blink", "#ff0000", true},
      {{RowPhase::Normal, true, kCueGreen, std::nullopt, kCueGreen}, "blink", "#00ff00", true},
      {{RowPhase::Overtime, false, kCueRed, "+00:00:05", kCueRed}, "overtime", "#ff0000", false},
  };
  for (const Case& c : cases) {
    ClockSnapshot snapshot = Snapshot();
    snapshot.cues.end = c.end;
    const auto state = nlohmann::json::parse(StateJson(snapshot, now, zone));
    EXPECT_EQ(state["cues"]["end"],
              (nlohmann::json{{"phase", c.phase}, {"colour", c.colour}, {"blink", c.blink}}))
        << c.phase;
  }
  ClockSnapshot snapshot = Snapshot();
  snapshot.lamp = LampFigures{"grey", std::nullopt};
  EXPECT_EQ(nlohmann::json::parse(StateJson(snapshot, now, zone))["lamp"],
            nlohmann::json::parse(R"({"colour": "grey", "offset_ms": null})"));
  snapshot.lamp = LampFigures{"amber", -300.0004};
  EXPECT_EQ(nlohmann::json::parse(StateJson(snapshot, now, zone))["lamp"],
            nlohmann::json::parse(R"({"colour": "amber", "offset_ms": -300.0})"));
}

TEST(StateJsonTest, CarriesTheCueSettings) {
  const FixedZone zone(0);
  const LocalStamp now = StampAt(At(2026, 12, 14, 19, 0, 0), 0, zone);
  struct Case {
    CueSettings settings;
    const char* json;
  } cases[] = {
      {{}, R"({"warning_seconds": 0, "danger_seconds": 0, "blink_seconds": 0, "overtime": false})"},
      {{300, 60, 10, true},
       R"({"warning_seconds": 300, "danger_seconds": 60, "blink_seconds": 10, "overtime": true})"},
      {{0, 30, 0, false},
       R"({"warning_seconds": 0, "danger_seconds": 30, "blink_seconds": 0, "overtime": false})"},
      {CueSettingsFrom("120", "-5", "abc", "真"),
       R"({"warning_seconds": 120, "danger_seconds": 0, "blink_seconds": 0, "overtime": true})"},
  };
  for (const Case& c : cases) {
    ClockSnapshot snapshot = Snapshot();
    snapshot.cueSettings = c.settings;
    EXPECT_EQ(nlohmann::json::parse(StateJson(snapshot, now, zone))["cue_settings"],
              nlohmann::json::parse(c.json))
        << c.json;
    EXPECT_EQ(nlohmann::json::parse(FeedStateJson(snapshot, now, zone))["cue_settings"],
              nlohmann::json::parse(c.json))
        << c.json;
  }
}

TEST(StateJsonTest, TextsThatAreNotUtf8NeverBreakTheJson) {
  const FixedZone zone(0);
  ClockSnapshot snapshot = Snapshot();
  snapshot.startCaption = "\xBF\xAA\xB2\xA5";  // GBK bytes, not UTF-8
  snapshot.schedule.startTime = "2026年12月14日20时0分0秒";
  const std::string text = StateJson(snapshot, StampAt(At(2026, 12, 14, 19, 0, 0), 0, zone), zone);
  const auto state = nlohmann::json::parse(text);
  EXPECT_EQ(state["start_setting"], nullptr);
  EXPECT_EQ(state["start"], "2026-12-14T20:00:00");
  EXPECT_NE(state["readouts"]["start_caption"].get<std::string>(), snapshot.startCaption);
}

TEST(StateJsonTest, FeedErrorsHaveAType) {
  const auto error = nlohmann::json::parse(FeedErrorJson("not a JSON object"));
  EXPECT_EQ(error["type"], "error");
  EXPECT_EQ(error["error"], "not a JSON object");
}

TEST(StateJsonTest, ErrorsAreJson) {
  const auto error = nlohmann::json::parse(ErrorJson(400, "minutes: \xFF"));
  EXPECT_EQ(error["status"], 400);
  EXPECT_TRUE(error["error"].get<std::string>().starts_with("minutes: "));
}

}  // namespace
}  // namespace vantrel::remote

namespace vantrel::remote {
namespace {

TEST(StateJsonTest, FeedMessagesAreTheStateWithAType) {
  const FixedZone zone(0);
  const LocalStamp now = StampAt(At(2026, 12, 14, 19, 0, 0), 0, zone);
  auto feed = nlohmann::json::parse(FeedStateJson(Snapshot(), now, zone));
  EXPECT_EQ(feed["type"], "state");
  feed.erase("type");
  EXPECT_EQ(feed, nlohmann::json::parse(StateJson(Snapshot(), now, zone)));
}

TEST(StateJsonTest, SnapshotsDifferWhenAnythingShownDiffers) {
  const ClockSnapshot base = Snapshot();
  EXPECT_TRUE(SameShown(base, base));
  using Change = void (*)(ClockSnapshot&);
  const Change changes[] = {
      [](ClockSnapshot& s) { s.beijingReadout = "19:00:01"; },
      [](ClockSnapshot& s) { s.startCaption = "x"; },
      [](ClockSnapshot& s) { s.startReadout = "00:59:59"; },
      [](ClockSnapshot& s) { s.endReadout = "01:30:00"; },
      [](ClockSnapshot& s) { s.schedule.startTime = "2026/12/15/20/0/0"; },
      [](ClockSnapshot& s) { s.schedule.programmeMinutes = "91"; },
      [](ClockSnapshot& s) { s.schedule.autoReset = "假"; },
      [](ClockSnapshot& s) { s.schedule.resetWaitSeconds = "31"; },
      [](ClockSnapshot& s) { s.clockShown = false; },
      [](ClockSnapshot& s) {
        s.ntp = NtpFigures{1, 2, 3};
      },
      [](ClockSnapshot& s) { s.cues.end.phase = RowPhase::Warning; },
      [](ClockSnapshot& s) { s.cues.start.blinking = true; },
      [](ClockSnapshot& s) { s.cues.end.bright = kCueAmber; },
      [](ClockSnapshot& s) { s.cues.end.text = "+00:00:01"; },
      [](ClockSnapshot& s) { s.cueSettings.warningSeconds = 300; },
      [](ClockSnapshot& s) { s.cueSettings.dangerSeconds = 60; },
      [](ClockSnapshot& s) { s.cueSettings.blinkSeconds = 10; },
      [](ClockSnapshot& s) { s.cueSettings.overtime = true; },
      [](ClockSnapshot& s) {
        s.lamp = LampFigures{"grey", std::nullopt};
      },
      // A step of the PC clock goes out at once, even within the second.
      [](ClockSnapshot& s) { s.clockSteps = 1; },
  };
  for (const Change change : changes) {
    ClockSnapshot changed = base;
    change(changed);
    EXPECT_FALSE(SameShown(base, changed));
  }
  // The blink's dim half is no news to the feed; the lamp's colour and offset are.
  ClockSnapshot dimmed = base;
  dimmed.cues.start.colour = Dimmed(kCueRed);
  EXPECT_TRUE(SameShown(base, dimmed));
  ClockSnapshot lamp = base;
  lamp.lamp = LampFigures{"green", 40.0};
  for (const LampFigures& other : {LampFigures{"amber", 40.0}, LampFigures{"green", 41.0}}) {
    ClockSnapshot changed = lamp;
    changed.lamp = other;
    EXPECT_FALSE(SameShown(lamp, changed));
  }
}

TEST(StateJsonTest, AnswersTimeProbes) {
  struct ProbeCase {
    const char* message;
    bool answered;
  };
  const ProbeCase cases[] = {
      {R"({"type":"probe","client_send":1765738800123.5})", true},
      {R"({"type":"probe","client_send":-3})", true},
      {R"({"type":"probe"})", false},
      {R"({"type":"probe","client_send":"now"})", false},
      {R"({"type":"hello","client_send":1})", false},
      {R"([1,2])", false},
      {"not json", false},
      {"", false},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.message);
    std::string error;
    const std::optional<std::string> reply = ProbeReply(c.message, 1000.25, 1000.5, 7, error);
    ASSERT_EQ(reply.has_value(), c.answered);
    if (!reply) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    const auto probe = nlohmann::json::parse(*reply);
    EXPECT_EQ(probe["type"], "probe");
    EXPECT_EQ(probe["client_send"], nlohmann::json::parse(c.message)["client_send"]);
    EXPECT_EQ(probe["server_receive"], 1000.25);
    EXPECT_EQ(probe["server_send"], 1000.5);
    EXPECT_EQ(probe["clock_steps"], 7);
  }
}

TEST(StateJsonTest, CarriesTheCountOfClockSteps) {
  const FixedZone zone(0);
  const LocalStamp now = StampAt(At(2026, 12, 14, 19, 0, 0), 0, zone);
  for (const std::uint64_t steps :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{4294967296}}) {
    ClockSnapshot snapshot = Snapshot();
    snapshot.clockSteps = steps;
    EXPECT_EQ(nlohmann::json::parse(StateJson(snapshot, now, zone))["clock_steps"], steps);
    EXPECT_EQ(nlohmann::json::parse(FeedStateJson(snapshot, now, zone))["clock_steps"], steps);
    EXPECT_EQ(ClockStepsOf(std::make_shared<const ClockSnapshot>(snapshot)), steps);
  }
  EXPECT_EQ(ClockStepsOf(nullptr), 0u);
}

}  // namespace
}  // namespace vantrel::remote
