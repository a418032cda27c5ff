// The rundown over the control port: its routes and the bodies a rundown
// comes in (CSV in GBK or UTF-8, JSON), checked as "保存" checks it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/control_api.h"
#include "rundown/rundown.h"
#include "tests/support/iconv_text_codec.h"

namespace vantrel::remote {
namespace {

using rundown::Item;
using rundown::Rundown;

std::string U8(std::u8string_view text) { return {text.begin(), text.end()}; }

const testing::IconvTextCodec kCodec;

std::string Gbk(std::string_view utf8) { return *testing::IconvConvert(utf8, "GBK", "UTF-8"); }

// The item ParseItem makes of the fields (UTF-8), which must be readable.
Item ItemOf(std::string_view start, std::string_view length, std::string_view name,
            std::string_view days) {
  rundown::ItemOrProblem parsed = rundown::ParseItem(start, length, name, days);
  EXPECT_TRUE(parsed.item.has_value()) << start << " " << length;
  return parsed.item.value_or(Item{});
}

// Why ParseItem refuses the fields, in UTF-8; never empty.
std::string ReasonFor(std::string_view start, std::string_view length, std::string_view days) {
  const rundown::ItemOrProblem parsed = rundown::ParseItem(start, length, "", days);
  EXPECT_FALSE(parsed.item.has_value());
  EXPECT_FALSE(parsed.reason.empty());
  return kCodec.GbkToUtf8(parsed.reason);
}

// Three programmes of a weekday, one of them with a comma and quotes in its name.
Rundown Weekday() {
  return {{ItemOf("12:00", "0:29:30", U8(u8"午间新闻"), U8(u8"一二三四五")),
           ItemOf("12:30:00", "60", U8(u8"生活, \"周刊\""), ""),
           ItemOf("18:00:00", "0:30:00", U8(u8"晚间新闻"), "2026-12-24")}};
}

const std::string kWeekdayCsv = U8(
    u8"开始,时长,节目名称,日期\r\n"
    u8"12:00,0:29:30,午间新闻,一二三四五\r\n"
    u8"12:30:00,60,\"生活, \"\"周刊\"\"\",\r\n"
    u8"18:00:00,0:30:00,晚间新闻,2026-12-24\r\n");

const std::string kWeekdayJson = U8(
    u8R"({"items": [
      {"start": "12:00", "length": "0:29:30", "name": "午间新闻", "days": "一二三四五"},
      {"start": "12:30:00", "length": 60, "name": "生活, \"周刊\""},
      {"start": "18:00:00", "length": "0:30:00", "name": "晚间新闻", "days": "2026-12-24"}]})");

TEST(ControlApiRundownTest, RoutesTheRundown) {
  struct Case {
    const char* method;
    const char* target;
    int status;
    Route route;
  };
  const Case cases[] = {
      {"GET", "/api/rundown", 0, Route::Rundown},
      {"HEAD", "/api/rundown", 0, Route::Rundown},
      {"PUT", "/api/rundown", 0, Route::RundownSave},
      {"POST", "/api/rundown?token=x", 0, Route::RundownSave},
      {"DELETE", "/api/rundown", 405, Route::Rundown},
      {"PATCH", "/api/rundown", 405, Route::Rundown},
      {"PUT", "/api/state", 405, Route::State},
      {"PUT", "/api/start/next-day", 405, Route::StartNextDay},
      {"GET", "/api/rundown/next", 0, Route::StartNextDay},
      {"POST", "/api/rundown/next", 0, Route::StartNextDay},
      {"HEAD", "/api/rundown/next", 405, Route::StartNextDay},
      {"PUT", "/api/rundown/next", 405, Route::StartNextDay},
      {"GET", "/api/rundown/", 404, Route::State},
      {"GET", "/api/rundown/items", 404, Route::State},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    const RoutedRequest routed = RouteRequest(c.method, c.target);
    EXPECT_EQ(routed.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(routed.route, c.route);
    }
  }
  // Reading needs no token; saving does.
  EXPECT_FALSE(IsChange(Route::Rundown));
  EXPECT_TRUE(IsChange(Route::RundownSave));
  // The rundown never comes as query parameters.
  EXPECT_FALSE(ParseChange(Route::RundownSave, {{"items", "[]"}}).change);
  EXPECT_FALSE(ParseChange(Route::Rundown, {}).change);
}

// The same rundown in each form a client may send it.
TEST(ControlApiRundownTest, ReadsTheBodyInEveryForm) {
  struct Case {
    const char* what;
    std::string contentType;
    std::string body;
  };
  const std::string lf = U8(
      u8"开始,时长,节目名称,日期\n"
      u8"12:00,0:29:30,午间新闻,一二三四五\n"
      u8"12:30:00,60,\"生活, \"\"周刊\"\"\",\n"
      u8"18:00:00,0:30:00,晚间新闻,2026-12-24");
  const Case cases[] = {
      {"CSV UTF-8", "text/csv", kWeekdayCsv},
      {"CSV UTF-8 with its mark", "text/csv; charset=utf-8", "\xEF\xBB\xBF" + kWeekdayCsv},
      {"CSV GBK", "text/csv; charset=GBK", Gbk(kWeekdayCsv)},
      {"CSV with LF and no last line end", "text/csv", lf},
      {"CSV as text/plain", "Text/Plain", kWeekdayCsv},
      {"CSV as curl sends a file", "application/x-www-form-urlencoded", Gbk(kWeekdayCsv)},
      {"CSV without a type", "", kWeekdayCsv},
      {"JSON", "application/json", kWeekdayJson},
      {"JSON with a charset", "application/json; charset=utf-8", kWeekdayJson},
      {"JSON without a type", "", "\r\n " + kWeekdayJson},
      {"JSON as curl sends it", "application/x-www-form-urlencoded", kWeekdayJson},
  };
  const Rundown expected = Weekday();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ParsedChange parsed = ParseRundownBody(c.contentType, c.body, kCodec);
    ASSERT_TRUE(parsed.change) << parsed.error;
    EXPECT_EQ(parsed.change->route, Route::RundownSave);
    ASSERT_TRUE(parsed.change->rundown);
    EXPECT_EQ(*parsed.change->rundown, expected);
  }
}

TEST(ControlApiRundownTest, AnEmptyRundownMustBeMeant) {
  // A header row alone, or no items: a rundown without programmes.
  for (const auto& [type, body] : std::vector<std::pair<std::string, std::string>>{
           {"text/csv", U8(u8"开始,时长,节目名称,日期\r\n")},
           {"application/json", R"({"items": []})"}}) {
    const ParsedChange parsed = ParseRundownBody(type, body, kCodec);
    ASSERT_TRUE(parsed.change) << body;
    EXPECT_TRUE(parsed.change->rundown->items.empty());
  }
  // An empty body is a mistake more likely than a wish.
  const ParsedChange empty = ParseRundownBody("text/csv", "", kCodec);
  EXPECT_FALSE(empty.change);
  EXPECT_EQ(empty.status, 400);
}

// A body that cannot be used: 400 (415 for another type), with the line and
// the reason when one line is at fault.
TEST(ControlApiRundownTest, RefusesNamingTheLine) {
  struct Case {
    const char* what;
    std::string contentType;
    std::string body;
    int status;
    int line;            // 0: no line
    std::string reason;  // UTF-8; empty: any
  };
  const std::string header = U8(u8"开始,时长,节目名称,日期\r\n");
  const Case cases[] = {
      {"a start that cannot be read", "text/csv",
       header + "12:00,30,a,\r\n25:00,30,b,\r\n13:00,30,c,\r\n", 400, 3,
       ReasonFor("25:00", "30", "")},
      {"a length of zero", "text/csv", header + "12:00,0,a,\r\n", 400, 2, ReasonFor("12:00", "0", "")},
      {"a date that does not exist", "text/csv", Gbk(header) + "12:00,30,a,2026-02-30\r\n", 400, 2,
       ReasonFor("12:00", "30", "2026-02-30")},
      {"the last of several bad lines is not the one named", "text/csv",
       header + "12:00,30,a,\r\nx,30,b,\r\ny,30,c,\r\n", 400, 3, ReasonFor("x", "30", "")},
      {"a JSON item's start", "application/json",
       R"({"items": [{"start": "12:00", "length": 30}, {"start": "12:61", "length": 30}]})", 400,
       3, ReasonFor("12:61", "30", "")},
      {"a JSON item's length of zero", "application/json",
       R"({"items": [{"start": "12:00", "length": 0}]})", 400, 2, ReasonFor("12:00", "0", "")},
      {"a JSON item without a start", "application/json", R"({"items": [{"length": 30}]})", 400,
       2, ReasonFor("", "30", "")},
      {"a JSON item that is no object", "application/json", R"({"items": [{"start": "12:00",
       "length": 30}, "13:00"]})", 400, 3, ""},
      {"a JSON start that is a number", "application/json",
       R"({"items": [{"start": 1200, "length": 30}]})", 400, 2, ""},
      {"a JSON length that is a fraction", "application/json",
       R"({"items": [{"start": "12:00", "length": 29.5}]})", 400, 2, ""},
      {"a JSON name that is a list", "application/json",
       R"({"items": [{"start": "12:00", "length": 30, "name": []}]})", 400, 2, ""},
      {"JSON that is broken", "application/json", R"({"items": [)", 400, 0, ""},
      {"JSON without items", "application/json", R"({"rundown": []})", 400, 0, ""},
      {"JSON that is a list", "application/json", R"([{"start": "12:00", "length": 30}])", 400, 0,
       ""},
      {"another type", "application/xml", "<rundown/>", 415, 0, ""},
      {"a form", "multipart/form-data; boundary=x", kWeekdayCsv, 415, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ParsedChange parsed = ParseRundownBody(c.contentType, c.body, kCodec);
    ASSERT_FALSE(parsed.change);
    EXPECT_EQ(parsed.status, c.status);
    EXPECT_FALSE(parsed.error.empty());
    EXPECT_EQ(parsed.line, c.line) << parsed.error;
    if (c.line != 0) {
      EXPECT_FALSE(parsed.reason.empty());
      EXPECT_NE(parsed.error.find("line " + std::to_string(c.line)), std::string::npos)
          << parsed.error;
    }
    if (!c.reason.empty()) {
      EXPECT_EQ(parsed.reason, c.reason);
    }
  }
}

// A week of 500 items a day fits the bound with room to spare.
TEST(ControlApiRundownTest, AWeekOfItemsFitsTheBodyLimit) {
  std::string csv = U8(u8"开始,时长,节目名称,日期\r\n");
  const char* const days[] = {"1", "2", "3", "4", "5", "6", "7"};
  for (const char* day : days) {
    for (int i = 0; i < 500; ++i) {
      const int minute = i * 2;
      csv += std::to_string(minute / 60 % 24) + ":" + (minute % 60 < 10 ? "0" : "") +
             std::to_string(minute % 60) + ":00,0:01:30," + U8(u8"第") + std::to_string(i) +
             U8(u8"条节目") + "," + day + "\r\n";
    }
  }
  EXPECT_LT(csv.size() * 2, kRundownBodyLimit);
  const ParsedChange parsed = ParseRundownBody("text/csv", csv, kCodec);
  ASSERT_TRUE(parsed.change) << parsed.error;
  EXPECT_EQ(parsed.change->rundown->items.size(), 3500u);
}

}  // namespace
}  // namespace vantrel::remote
