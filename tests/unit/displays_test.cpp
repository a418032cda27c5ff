// The browser views' reports as the feed takes them, and the list
// GET /api/displays answers.

#include "remote/displays.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace vantrel::remote {
namespace {

TEST(DisplaysTest, TellsReportsFromOtherFeedMessages) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"type": "report", "page": "/"})", true},
      {R"({"type": "report"})", true},
      {R"({"type": "probe", "client_send": 1})", false},
      {R"({"type": "Report"})", false},
      {R"({"page": "/"})", false},
      {R"(["report"])", false},
      {"report", false},
      {"", false},
  };
  for (const auto& [message, report] : cases) EXPECT_EQ(IsReport(message), report) << message;
}

TEST(DisplaysTest, ReadsAReportAsTheViewSendsIt) {
  std::string error;
  const std::optional<DisplayReport> report = ParseReport(
      R"({"type": "report", "page": "/clock", "offset_ms": -3000.5, "round_trip_ms": 1.25,
          "flip_late_median_ms": 0.75, "flip_late_max_ms": 4, "flips": 20, "extra": [1]})",
      error);
  ASSERT_TRUE(report) << error;
  EXPECT_EQ(report->page, "/clock");
  EXPECT_EQ(report->offsetMs, -3000.5);
  EXPECT_EQ(report->roundTripMs, 1.25);
  EXPECT_EQ(report->flipLateMedianMs, 0.75);
  EXPECT_EQ(report->flipLateMaxMs, 4.0);
  EXPECT_EQ(report->flips, 20);

  // Before the view has measured anything: its figures are null.
  const std::optional<DisplayReport> early = ParseReport(
      R"({"type": "report", "page": "/", "offset_ms": null, "round_trip_ms": null,
          "flip_late_median_ms": null, "flip_late_max_ms": null, "flips": 0})",
      error);
  ASSERT_TRUE(early) << error;
  EXPECT_EQ(*early, (DisplayReport{"/", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0}));
}

TEST(DisplaysTest, RefusesReportsOfTheWrongShapeOrOutOfBounds) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"type": "probe"})", "not a report"},
      {R"(nonsense)", "JSON"},
      {R"({"type": "report"})", "page"},
      {R"({"type": "report", "page": 1})", "page"},
      {R"({"type": "report", "page": "/displays"})", "page"},
      {R"({"type": "report", "page": "/api/state"})", "page"},
      {R"({"type": "report", "page": "/clock/"})", "page"},
      {R"({"type": "report", "page": "/", "offset_ms": "12"})", "offset_ms"},
      {R"({"type": "report", "page": "/", "offset_ms": 86400001})", "offset_ms"},
      {R"({"type": "report", "page": "/", "offset_ms": -86400001})", "offset_ms"},
      {R"({"type": "report", "page": "/", "offset_ms": 1e400})", "JSON"},  // not a number JSON reads
      {R"({"type": "report", "page": "/", "round_trip_ms": -1})", "round_trip_ms"},
      {R"({"type": "report", "page": "/", "flip_late_median_ms": true})", "flip_late_median_ms"},
      {R"({"type": "report", "page": "/", "flip_late_max_ms": [1]})", "flip_late_max_ms"},
      {R"({"type": "report", "page": "/", "flips": -1})", "flips"},
      {R"({"type": "report", "page": "/", "flips": 1.5})", "flips"},
      {R"({"type": "report", "page": "/", "flips": 10001})", "flips"},
      {R"({"type": "report", "page": "/", "flips": 18446744073709551615})", "flips"},
      {R"({"type": "report", "page": "/", "flips": "3"})", "flips"},
  };
  for (const auto& [message, about] : cases) {
    SCOPED_TRACE(message);
    std::string error;
    EXPECT_FALSE(ParseReport(message, error));
    EXPECT_NE(error.find(about), std::string::npos) << error;
  }
  // The bounds themselves are taken.
  std::string error;
  EXPECT_TRUE(ParseReport(
      R"({"type": "report", "page": "/", "offset_ms": -86400000, "round_trip_ms": 0,
          "flip_late_max_ms": 86400000, "flips": 10000})",
      error))
      << error;
}

TEST(DisplaysTest, ListsTheDisplaysWithTheirFigures) {
  std::vector<DisplayRow> rows(2);
  rows[0].address = "192.168.1.20";
  rows[0].port = 50123;
  rows[0].connectedUnixMs = 1'797'277'700'000.4;
  rows[0].reportUnixMs = 1'797'277'799'000;
  rows[0].report = {"/", -3000.123, 1.5, 2.004, 9.996, 20};
  rows[1].address = "127.0.0.1";
  rows[1].port = 40000;
  rows[1].connectedUnixMs = 1'797'277'799'500;
  rows[1].reportUnixMs = 1'797'277'799'900;
  rows[1].report = {"/clock", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0};
  const nlohmann::json listing =
      nlohmann::json::parse(DisplaysJson(rows, 3, 1'797'277'800'000.0));
  const nlohmann::json expected = nlohmann::json::parse(R"({
    "unix_ms": 1797277800000, "feeds": 3, "displays": [
      {"address": "192.168.1.20", "port": 50123, "page": "/", "offset_ms": -3000.12,
       "round_trip_ms": 1.5, "flip_late_median_ms": 2.0, "flip_late_max_ms": 10.0, "flips": 20,
       "connected_unix_ms": 1797277700000, "connected_ms": 100000,
       "report_unix_ms": 1797277799000, "report_age_ms": 1000},
      {"address": "127.0.0.1", "port": 40000, "page": "/clock", "offset_ms": null,
       "round_trip_ms": null, "flip_late_median_ms": null, "flip_late_max_ms": null, "flips": 0,
       "connected_unix_ms": 1797277799500, "connected_ms": 500,
       "report_unix_ms": 1797277799900, "report_age_ms": 100}]})");
  EXPECT_EQ(listing, expected) << listing.dump(2);
  EXPECT_EQ(nlohmann::json::parse(DisplaysJson({}, 0, 5)),
            nlohmann::json::parse(R"({"unix_ms": 5, "feeds": 0, "displays": []})"));
}

}  // namespace
}  // namespace vantrel::remote
