// The events sent to a control system: which fire from tick to tick, their
// figures, the OSC message and the URL template.

#include "osc/clock_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::osc {
namespace {

constexpr std::int64_t kUnixEpoch = 25569LL * 86400;  // 1970-01-01 as linear seconds

class FixedZone : public ZoneConversions {
 public:
  std::int64_t ToUnix(DateTime value) const override {
    return ToLinearSeconds(value) - kUnixEpoch - 8 * 3600;
  }
  DateTime FromUnix(std::int64_t seconds) const override {
    return FromLinearSeconds(seconds + kUnixEpoch + 8 * 3600);
  }
};

// One tick as the detector sees it, written short.
struct Tick {
  std::int64_t second;
  bool started = false;
  bool ended = false;
  RowPhase endPhase = RowPhase::Normal;
  bool endBlinking = false;
  bool startBlinking = false;
  std::string start = "2026/12/15/20/00/00";
  std::int64_t length = 3600;
  std::vector<std::string> expected = {};  // "start", "blink:end", ...

  Tick Fires(std::vector<std::string> events) const {
    Tick tick = *this;
    tick.expected = std::move(events);
    return tick;
  }
  Tick For(std::string startTime) const {
    Tick tick = *this;
    tick.start = std::move(startTime);
    return tick;
  }
  Tick Lasting(std::int64_t seconds) const {
    Tick tick = *this;
    tick.length = seconds;
    return tick;
  }
};

Tick At(std::int64_t second, bool started = false, bool ended = false,
        RowPhase endPhase = RowPhase::Normal, bool endBlinking = false,
        bool startBlinking = false) {
  Tick tick;
  tick.second = second;
  tick.started = started;
  tick.ended = ended;
  tick.endPhase = endPhase;
  tick.endBlinking = endBlinking;
  tick.startBlinking = startBlinking;
  return tick;
}

// UTF-8 text as the program keeps it in std::string.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

struct Case {
  const char* name;
  std::vector<Tick> ticks;
};

std::string Text(const ClockEvent& event) {
  std::string text(EventKindName(event.kind));
  if (event.row != EventRow::None) text += ":" + std::string(EventRowName(event.row));
  return text;
}

EventObservation ObservationOf(const Tick& tick) {
  EventObservation seen;
  seen.second = tick.second;
  seen.start = tick.start;
  seen.lengthSeconds = tick.length;
  seen.started = tick.started;
  seen.ended = tick.ended;
  seen.cues.end.phase = tick.endPhase;
  seen.cues.end.blinking = tick.endBlinking;
  seen.cues.start.blinking = tick.startBlinking;
  return seen;
}

constexpr RowPhase N = RowPhase::Normal;
constexpr RowPhase W = RowPhase::Warning;
constexpr RowPhase D = RowPhase::Danger;
constexpr RowPhase O = RowPhase::Overtime;
const std::string kMoved = "2026/12/16/20/00/00";

const Case kCases[] = {
    {"start fires once when the start row turns",
     {At(100), At(101, false, false, N, false, true).Fires({"blink:start"}),
      At(102, false, false, N, false, true),
      At(103, true).Fires({"start"}), At(103, true), At(104, true), At(105, true)}},
    {"each phase of the end row once, in order, then end and overtime",
     {At(200, true), At(201, true, false, W).Fires({"warning:end"}), At(201, true, false, W),
      At(202, true, false, D).Fires({"danger:end"}),
      At(203, true, false, D, true).Fires({"blink:end"}), At(204, true, false, D, true),
      At(205, true, true, D, true).Fires({"end"}),
      At(206, true, true, O).Fires({"overtime:end"}), At(207, true, true, O)}},
    {"first observation fires nothing for what is under way",
     {At(300, true, false, D, true), At(301, true, false, D, true), At(302, true, true, D, true).Fires({"end"})}},
    {"several begun in one tick go out in order",
     {At(400), At(401, true, false, D, true).Fires({"start", "danger:end", "blink:end"})}},
    {"a clock stepped back and passing the start again fires no second start",
     {At(500), At(501, true).Fires({"start"}), At(502, true), At(499), At(500), At(501, true), At(502, true)}},
    {"a step forward over the whole programme fires nothing",
     {At(600), At(5000, true, true, O), At(5001, true, true, O)}},
    {"a step forward lands before the end: the end still fires",
     {At(700), At(2000, true), At(2001, true, false, W).Fires({"warning:end"}),
      At(2002, true, true).Fires({"end"})}},
    {"a gap of a few seconds is no step",
     {At(800), At(805, true).Fires({"start"})}},
    {"a moved start fires start_moved only; the new programme's start fires later",
     {At(900, true, true, O), At(901).For(kMoved).Fires({"start_moved"}),
      At(902).For(kMoved), At(903, true).For(kMoved).Fires({"start"})}},
    {"a start moved into the past is taken as under way",
     {At(1000), At(1001, true, false, W).For(kMoved).Fires({"start_moved"}),
      At(1002, true, false, W).For(kMoved), At(1003, true, false, D).For(kMoved).Fires({"danger:end"})}},
    {"a longer programme after the end: the end fires again at the new end",
     {At(1100, true, true, O), At(1101, true, false, N).Lasting(7200),
      At(1102, true, true).Lasting(7200).Fires({"end"})}},
    {"the same start saved again fires nothing",
     {At(1200), At(1201), At(1202)}},
    {"start moved twice fires twice",
     {At(1300), At(1301).For(kMoved).Fires({"start_moved"}),
      At(1302).For("2026/12/17/20/00/00").Fires({"start_moved"})}},
    {"a phase left and entered again in the same programme fires once",
     {At(1400, true), At(1401, true, false, W).Fires({"warning:end"}), At(1402, true),
      At(1403, true, false, W)}},
};

TEST(ClockEvents, DetectorTable) {
  for (const Case& c : kCases) {
    EventDetector detector;
    for (const Tick& tick : c.ticks) {
      std::vector<std::string> fired;
      for (const ClockEvent& event : detector.Observe(ObservationOf(tick))) {
        fired.push_back(Text(event));
      }
      EXPECT_EQ(fired, tick.expected) << c.name << ", second " << tick.second;
    }
  }
}

TEST(ClockEvents, ResetMakesTheNextObservationAFirstOne) {
  EventDetector detector;
  detector.Observe(ObservationOf(At(100)));
  detector.Reset();
  EXPECT_TRUE(detector.Observe(ObservationOf(At(101, true))).empty());
  EXPECT_TRUE(detector.Observe(ObservationOf(At(102, true, false, W))).size() == 1);
}

EventFigures SampleFigures(ClockEvent event, const char* now, std::string name = {}) {
  Schedule schedule;
  schedule.startTime = "2026/12/15/20/00/00";
  schedule.programmeMinutes = "90";
  return FiguresFor(event, schedule, ParseDateTime(now), FixedZone(), std::move(name));
}

TEST(ClockEvents, FiguresOfEachMoment) {
  struct Row {
    const char* now;
    std::int64_t remaining;
    std::int64_t elapsed;
  };
  const Row rows[] = {
      {"2026/12/15/19/59/50", 5410, -10},
      {"2026/12/15/20/00/00", 5400, 0},
      {"2026/12/15/21/29/59", 1, 5399},
      {"2026/12/15/21/30/00", 0, 5400},
      {"2026/12/15/21/30/07", -7, 5407},
  };
  for (const Row& row : rows) {
    const EventFigures figures = SampleFigures({EventKind::End}, row.now);
    EXPECT_EQ(figures.start, "2026-12-15T20:00:00") << row.now;
    EXPECT_EQ(figures.end, "2026-12-15T21:30:00") << row.now;
    EXPECT_EQ(figures.length, 5400) << row.now;
    EXPECT_EQ(figures.remaining, row.remaining) << row.now;
    EXPECT_EQ(figures.elapsed, row.elapsed) << row.now;
  }
  EXPECT_EQ(SampleFigures({EventKind::Start}, "2026/12/15/20/00/01").at, "2026-12-15T20:00:01");
}

TEST(ClockEvents, OscMessageCarriesTheFiguresInOrder) {
  const EventFigures figures = SampleFigures({EventKind::Blink, EventRow::End},
                                             "2026/12/15/21/29/55", U8(u8"晚间新闻"));
  const Message message = EventMessage(figures);
  EXPECT_EQ(message.address, "/vantrel/event/blink");
  const std::vector<Argument> expected = {
      std::string("2026-12-15T21:29:55"), std::string("2026-12-15T20:00:00"),
      std::string("2026-12-15T21:30:00"), std::int32_t{5400}, std::int32_t{5},
      std::int32_t{5395}, std::string("end"), U8(u8"晚间新闻")};
  ASSERT_EQ(message.arguments.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(SameArgument(message.arguments[i], expected[i])) << "argument " << i;
  }
  // Every event's message encodes.
  for (const EventKind kind : {EventKind::Start, EventKind::Warning, EventKind::Danger,
                               EventKind::Blink, EventKind::Overtime, EventKind::End,
                               EventKind::StartMoved}) {
    const auto bytes = EncodeMessage(EventMessage(SampleFigures({kind}, "2026/12/15/20/00/00")));
    ASSERT_TRUE(bytes.has_value());
    const DecodedPacket decoded = DecodePacket(*bytes);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.messages.at(0).address,
              "/vantrel/event/" + std::string(EventKindName(kind)));
  }
}

TEST(ClockEvents, TemplatesAreFilledPercentEncoded) {
  const EventFigures figures = SampleFigures({EventKind::Warning, EventRow::End},
                                             "2026/12/15/21/29/00", U8(u8"新闻 A&B"));
  struct Row {
    const char* pattern;
    std::string expected;
  };
  const Row rows[] = {
      {"/", "/"},
      {"/hook?e={event}", "/hook?e=warning"},
      {"/{event}/{row}", "/warning/end"},
      {"/?s={start}&e={end}", "/?s=2026-12-15T20%3A00%3A00&e=2026-12-15T21%3A30%3A00"},
      {"/?l={length}&r={remaining}&x={elapsed}", "/?l=5400&r=60&x=5340"},
      {"/?at={at}", "/?at=2026-12-15T21%3A29%3A00"},
      {"/?n={name}", "/?n=%E6%96%B0%E9%97%BB%20A%26B"},
      {"/?u={unknown}", "/?u=%7Bunknown%7D"},
      {"/?open={", "/?open=%7B"},
      {"/?close=}", "/?close=%7D"},
      {"/{event}{event}", "/warningwarning"},
  };
  for (const Row& row : rows) EXPECT_EQ(FillTemplate(row.pattern, figures), row.expected) << row.pattern;
  EXPECT_EQ(PercentEncode("aZ09-._~ /?%"), "aZ09-._~%20%2F%3F%25");
}

TEST(ClockEvents, TargetsProblemNamesTheEntry) {
  EXPECT_FALSE(EventTargetsProblem("", "").has_value());
  EXPECT_FALSE(EventTargetsProblem("127.0.0.1:9000 desk:53000", "http://127.0.0.1:8080/x?e={event}")
                   .has_value());
  const auto osc = EventTargetsProblem("127.0.0.1:9000 desk", "");
  ASSERT_TRUE(osc.has_value());
  EXPECT_FALSE(osc->httpField);
  EXPECT_NE(osc->message.find("“desk”"), std::string::npos);
  const auto http = EventTargetsProblem("", "http://ok/ https://nope/");
  ASSERT_TRUE(http.has_value());
  EXPECT_TRUE(http->httpField);
  EXPECT_NE(http->message.find("“https://nope/”"), std::string::npos);
  std::string many;
  for (int i = 0; i < 17; ++i) many += "127.0.0.1:" + std::to_string(9000 + i) + " ";
  const auto tooMany = EventTargetsProblem(many, "");
  ASSERT_TRUE(tooMany.has_value());
  EXPECT_NE(tooMany->message.find("127.0.0.1:9016"), std::string::npos);
  EXPECT_NE(tooMany->message.find("最多16个"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::osc
