// The rundown in the control port's state: the programme on air and the next
// one in the snapshot and its JSON, and GET /api/rundown's answer.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "remote/state_json.h"
#include "rundown/rundown.h"

namespace vantrel::remote {
namespace {

constexpr std::int64_t kUnixEpoch = 25569LL * 86400;  // 1970-01-01 as linear seconds

// Beijing time: eight hours east of UTC, no daylight saving.
class Beijing : public ZoneConversions {
 public:
  std::int64_t ToUnix(DateTime value) const override {
    return ToLinearSeconds(value) - kUnixEpoch - 8 * 3600;
  }
  DateTime FromUnix(std::int64_t seconds) const override {
    return FromLinearSeconds(seconds + kUnixEpoch + 8 * 3600);
  }
};
const Beijing kZone;

std::string U8(std::u8string_view text) { return {text.begin(), text.end()}; }

std::int64_t UnixAt(int y, int mo, int d, int h, int mi, int s) {
  DateTime value = 0;
  EXPECT_TRUE(CivilToDateTime({y, mo, d, h, mi, s}, value));
  return kZone.ToUnix(value);
}

rundown::Rundown Day() {
  rundown::Rundown day;
  day.items.push_back({12 * 3600, 1770, U8(u8"午间新闻"), {}});
  day.items.push_back({12 * 3600 + 1800, 3600, U8(u8"生活周刊"), {}});
  day.items.push_back({18 * 3600, 1800, U8(u8"晚间新闻"), {}});
  return day;
}

rundown::Occurrence Run(std::size_t item, std::int64_t start, std::int64_t end) {
  rundown::Occurrence run;
  run.item = item;
  run.startUnix = start;
  run.endUnix = end;
  run.day = DateTimeToCivil(kZone.FromUnix(start));
  return run;
}

// The first two items of 2026-12-14: noon news 12:00-12:29:30, the magazine 12:30-13:30.
const std::int64_t kNoon = UnixAt(2026, 12, 14, 12, 0, 0);
const std::int64_t kHalfPast = UnixAt(2026, 12, 14, 12, 30, 0);

rundown::Target NoonTarget(bool onAir) {
  rundown::Target target;
  target.shown = Run(0, kNoon, kNoon + 1770);
  target.next = Run(1, kHalfPast, kHalfPast + 3600);
  target.onAir = onAir;
  return target;
}

struct ProgrammeCase {
  const char* what;
  std::int64_t now;
  bool onAir;  // as the target was worked out
  std::optional<ProgrammeFigures> programme;
  std::optional<ProgrammeFigures> next;
};

TEST(StateJsonRundownTest, TheProgrammeOnAirAndTheNext) {
  const rundown::Rundown day = Day();
  const ProgrammeFigures noon{0, U8(u8"午间新闻"), "2026-12-14T12:00:00", "2026-12-14T12:29:30"};
  const ProgrammeFigures noonNext{0, U8(u8"午间新闻"), "2026-12-14T12:00:00", ""};
  const ProgrammeFigures magazineNext{1, U8(u8"生活周刊"), "2026-12-14T12:30:00", ""};
  const ProgrammeCase cases[] = {
      {"before the start", kNoon - 600, false, std::nullopt, noonNext},
      {"a second before", kNoon - 1, false, std::nullopt, noonNext},
      {"on air", kNoon + 60, true, noon, magazineNext},
      {"at its start, worked out a moment before", kNoon, false, noon, magazineNext},
      {"at its last second", kNoon + 1769, true, noon, magazineNext},
      {"ended, within the wait", kNoon + 1780, false, std::nullopt, magazineNext},
  };
  for (const ProgrammeCase& c : cases) {
    SCOPED_TRACE(c.what);
    ClockSnapshot snapshot;
    SetProgramme(snapshot, nullptr, &day, NoonTarget(c.onAir), c.now, kZone);
    ASSERT_TRUE(snapshot.rundown);
    EXPECT_EQ(*snapshot.rundown, day);
    EXPECT_EQ(snapshot.programme, c.programme);
    EXPECT_EQ(snapshot.next, c.next);
  }
}

TEST(StateJsonRundownTest, NothingWithoutARundownOrATarget) {
  ClockSnapshot snapshot;
  snapshot.programme = ProgrammeFigures{};
  snapshot.next = ProgrammeFigures{};
  SetProgramme(snapshot, nullptr, nullptr, NoonTarget(true), kNoon + 60, kZone);
  EXPECT_FALSE(snapshot.rundown);
  EXPECT_FALSE(snapshot.programme);
  EXPECT_FALSE(snapshot.next);
  // A rundown whose items are all past: no target.
  const rundown::Rundown day = Day();
  SetProgramme(snapshot, nullptr, &day, rundown::Target{}, kNoon, kZone);
  EXPECT_TRUE(snapshot.rundown);
  EXPECT_FALSE(snapshot.programme);
  EXPECT_FALSE(snapshot.next);
  // A target beyond the items (a rundown replaced under it) reports nothing.
  rundown::Target stale = NoonTarget(true);
  stale.shown->item = 7;
  stale.next->item = 8;
  SetProgramme(snapshot, nullptr, &day, stale, kNoon + 60, kZone);
  EXPECT_FALSE(snapshot.programme);
  EXPECT_FALSE(snapshot.next);
}

TEST(StateJsonRundownTest, TheStateCarriesTheProgrammes) {
  const rundown::Rundown day = Day();
  const LocalStamp now{{2026, 12, 14, 12, 1, 0}, 0, kNoon + 60};
  ClockSnapshot snapshot;
  snapshot.schedule = {"2026/12/14/12/0/0", "30", "", "0"};
  const auto state = [&] { return nlohmann::json::parse(StateJson(snapshot, now, kZone)); };
  EXPECT_TRUE(state()["programme"].is_null());
  EXPECT_TRUE(state()["next"].is_null());
  SetProgramme(snapshot, nullptr, &day, NoonTarget(true), kNoon + 60, kZone);
  EXPECT_EQ(state()["programme"],
            nlohmann::json::parse(U8(u8R"({"name": "午间新闻", "start": "2026-12-14T12:00:00",
                                          "end": "2026-12-14T12:29:30", "item": 0})")));
  EXPECT_EQ(state()["next"], nlohmann::json::parse(U8(u8R"({"name": "生活周刊",
                                 "start": "2026-12-14T12:30:00", "item": 1})")));
  // The feed carries the same.
  const auto feed = nlohmann::json::parse(FeedStateJson(snapshot, now, kZone));
  EXPECT_EQ(feed["programme"], state()["programme"]);
  EXPECT_EQ(feed["next"], state()["next"]);
}

TEST(StateJsonRundownTest, TheRundownIsSharedWhileItIsUnchanged) {
  rundown::Rundown day = Day();
  ClockSnapshot first;
  SetProgramme(first, nullptr, &day, NoonTarget(true), kNoon + 60, kZone);
  ClockSnapshot second;
  SetProgramme(second, &first, &day, NoonTarget(true), kNoon + 61, kZone);
  EXPECT_EQ(second.rundown, first.rundown);
  EXPECT_TRUE(SameShown(first, second));
  // Changed in place, as the settings window's "保存" may: copied afresh, and news to the feed.
  day.items[2].name = U8(u8"晚间新闻（重播）");
  ClockSnapshot third;
  SetProgramme(third, &second, &day, NoonTarget(true), kNoon + 62, kZone);
  ASSERT_TRUE(third.rundown);
  EXPECT_NE(third.rundown, second.rundown);
  EXPECT_EQ(third.rundown->items[2].name, day.items[2].name);
  EXPECT_FALSE(SameShown(second, third));
  // Dropped: no rundown, news as well.
  ClockSnapshot fourth;
  SetProgramme(fourth, &third, nullptr, rundown::Target{}, kNoon + 63, kZone);
  EXPECT_FALSE(fourth.rundown);
  EXPECT_FALSE(SameShown(third, fourth));
}

TEST(StateJsonRundownTest, ARundownHeldSharedIsTakenAsItIs) {
  const auto day = std::make_shared<const rundown::Rundown>(Day());
  ClockSnapshot snapshot;
  SetProgramme(snapshot, day, NoonTarget(true), kNoon + 60, kZone);
  EXPECT_EQ(snapshot.rundown, day);
  ASSERT_TRUE(snapshot.programme);
  EXPECT_EQ(snapshot.programme->name, day->items[0].name);
  SetProgramme(snapshot, nullptr, NoonTarget(true), kNoon + 60, kZone);
  EXPECT_FALSE(snapshot.rundown);
  EXPECT_FALSE(snapshot.programme);
}

TEST(StateJsonRundownTest, SnapshotsDifferWhenTheProgrammesDiffer) {
  const rundown::Rundown day = Day();
  ClockSnapshot base;
  SetProgramme(base, nullptr, &day, NoonTarget(true), kNoon + 60, kZone);
  using Change = void (*)(ClockSnapshot&);
  const Change changes[] = {
      [](ClockSnapshot& s) { s.programme.reset(); },
      [](ClockSnapshot& s) { s.programme->name = "x"; },
      [](ClockSnapshot& s) { s.programme->end = "2026-12-14T12:29:31"; },
      [](ClockSnapshot& s) { s.programme->item = 2; },
      [](ClockSnapshot& s) { s.next.reset(); },
      [](ClockSnapshot& s) { s.next->start = "2026-12-14T12:30:01"; },
      [](ClockSnapshot& s) { s.rundown = std::make_shared<const rundown::Rundown>(); },
  };
  for (const Change change : changes) {
    ClockSnapshot changed = base;
    change(changed);
    EXPECT_FALSE(SameShown(base, changed));
  }
}

TEST(StateJsonRundownTest, TheRundownAsGetAnswersIt) {
  const rundown::Rundown day = Day();
  ClockSnapshot snapshot;
  EXPECT_EQ(nlohmann::json::parse(RundownJson(snapshot)),
            nlohmann::json::parse(R"({"items": [], "on_air": null, "next": null})"));
  SetProgramme(snapshot, nullptr, &day, NoonTarget(true), kNoon + 60, kZone);
  const auto answer = nlohmann::json::parse(RundownJson(snapshot));
  ASSERT_EQ(answer["items"].size(), 3u);
  for (std::size_t i = 0; i < day.items.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& item = answer["items"][i];
    EXPECT_EQ(item["start"], rundown::StartText(day.items[i]));
    EXPECT_EQ(item["length"], rundown::LengthText(day.items[i]));
    EXPECT_EQ(item["name"], day.items[i].name);
    EXPECT_EQ(item["days"], rundown::DaysText(day.items[i].days));
    EXPECT_EQ(item["line"], static_cast<int>(i) + 2);
  }
  EXPECT_EQ(answer["on_air"], 0);
  EXPECT_EQ(answer["next"], 1);
  // Before the start: nothing on air, the first next.
  SetProgramme(snapshot, nullptr, &day, NoonTarget(false), kNoon - 60, kZone);
  const auto before = nlohmann::json::parse(RundownJson(snapshot));
  EXPECT_TRUE(before["on_air"].is_null());
  EXPECT_EQ(before["next"], 0);
  // A rundown just saved: the indexes only when the snapshot holds it already.
  EXPECT_EQ(nlohmann::json::parse(RundownJson(day, &snapshot)), before);
  rundown::Rundown other = day;
  other.items.pop_back();
  const auto saved = nlohmann::json::parse(RundownJson(other, &snapshot));
  EXPECT_EQ(saved["items"].size(), 2u);
  EXPECT_TRUE(saved["on_air"].is_null());
  EXPECT_TRUE(saved["next"].is_null());
  EXPECT_TRUE(nlohmann::json::parse(RundownJson(day, nullptr))["next"].is_null());
}

TEST(StateJsonRundownTest, LineErrorsAreJson) {
  const auto error =
      nlohmann::json::parse(LineErrorJson(400, "line 3: x", 3, U8(u8"开始时间无法识别")));
  EXPECT_EQ(error["status"], 400);
  EXPECT_EQ(error["error"], "line 3: x");
  EXPECT_EQ(error["line"], 3);
  EXPECT_EQ(error["reason"], U8(u8"开始时间无法识别"));
}

}  // namespace
}  // namespace vantrel::remote
