// The rundown's items: reading the four fields, writing them back, checking a whole rundown and
// finding the items that overlap.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <queue>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rundown/calendar.h"
#include "rundown/rundown.h"

namespace vantrel::rundown {
namespace {

using namespace calendar;

std::string_view U8(std::u8string_view text) {
  return {reinterpret_cast<const char*>(text.data()), text.size()};
}

// Spaces, tabs, the no-break space and the ideographic space around a field.
std::string_view Trim(std::string_view text) {
  for (;;) {
    if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
      text.remove_prefix(1);
    } else if (text.starts_with(U8(u8"\u3000"))) {
      text.remove_prefix(3);
    } else if (text.starts_with(U8(u8"\u00A0"))) {
      text.remove_prefix(2);
    } else {
      break;
    }
  }
  for (;;) {
    if (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
      text.remove_suffix(1);
    } else if (text.ends_with(U8(u8"\u3000"))) {
      text.remove_suffix(3);
    } else if (text.ends_with(U8(u8"\u00A0"))) {
      text.remove_suffix(2);
    } else {
      break;
    }
  }
  return text;
}

// The reason with the field after it, when the field is short plain ASCII (the reasons are GBK,
// the field UTF-8).
std::string Reason(const char* what, std::string_view field) {
  std::string reason = what;
  if (field.empty() || field.size() > 40) return reason;
  for (char c : field) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
      return reason;
    }
  }
  reason += "：";
  reason += field;
  return reason;
}

bool AllDigits(std::string_view text, std::size_t minDigits, std::size_t maxDigits) {
  if (text.size() < minDigits || text.size() > maxDigits) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// Splits at ':' into at most 3 parts; false when there are more.
bool SplitColons(std::string_view text, std::vector<std::string_view>& parts) {
  parts.clear();
  for (;;) {
    const std::size_t colon = text.find(':');
    parts.push_back(text.substr(0, colon));
    if (parts.size() > 3) return false;
    if (colon == std::string_view::npos) return true;
    text.remove_prefix(colon + 1);
  }
}

// "H:MM:SS" or "H:MM" within the day.
bool ParseStart(std::string_view text, std::int32_t& seconds) {
  std::vector<std::string_view> parts;
  if (!SplitColons(text, parts) || parts.size() < 2) return false;
  if (!AllDigits(parts[0], 1, 2) || !AllDigits(parts[1], 1, 2)) return false;
  if (parts.size() == 3 && !AllDigits(parts[2], 1, 2)) return false;
  const int h = Number(parts[0]), m = Number(parts[1]);
  const int s = parts.size() == 3 ? Number(parts[2]) : 0;
  if (h > 23 || m > 59 || s > 59) return false;
  seconds = (h * 60 + m) * 60 + s;
  return true;
}

enum class LengthRead { kOk, kUnreadable, kTooLong };

// "H:MM:SS" or whole minutes.
LengthRead ParseLength(std::string_view text, std::int32_t& seconds) {
  std::vector<std::string_view> parts;
  if (!SplitColons(text, parts)) return LengthRead::kUnreadable;
  if (parts.size() == 1) {
    if (!AllDigits(parts[0], 1, 9)) return LengthRead::kUnreadable;
    const std::int64_t minutes = Number(parts[0]);
    if (minutes * 60 > kMaxLengthSeconds) return LengthRead::kTooLong;
    seconds = static_cast<std::int32_t>(minutes * 60);
    return LengthRead::kOk;
  }
  if (parts.size() != 3 || !AllDigits(parts[0], 1, 9) || !AllDigits(parts[1], 1, 2) ||
      !AllDigits(parts[2], 1, 2)) {
    return LengthRead::kUnreadable;
  }
  const std::int64_t h = Number(parts[0]);
  const int m = Number(parts[1]), s = Number(parts[2]);
  if (m > 59 || s > 59) return LengthRead::kUnreadable;
  const std::int64_t total = (h * 60 + m) * 60 + s;
  if (total > kMaxLengthSeconds) return LengthRead::kTooLong;
  seconds = static_cast<std::int32_t>(total);
  return LengthRead::kOk;
}

enum class DaysRead { kOk, kUnreadable, kNoSuchDate };

// A date "2026-12-24" or "2026/12/24".
DaysRead ParseDate(std::string_view text, Days& days) {
  const char separator = text[4];
  const std::size_t second = text.find(separator, 5);
  if (second == std::string_view::npos) return DaysRead::kUnreadable;
  const std::string_view year = text.substr(0, 4), month = text.substr(5, second - 5),
                         day = text.substr(second + 1);
  if (!AllDigits(year, 4, 4) || !AllDigits(month, 1, 2) || !AllDigits(day, 1, 2)) {
    return DaysRead::kUnreadable;
  }
  const int y = Number(year), m = Number(month), d = Number(day);
  if (!DateExists(y, m, d)) return DaysRead::kNoSuchDate;
  days = Days{Days::Kind::Date, 0, y, m, d};
  return DaysRead::kOk;
}

// Weekdays: digits 1..7 or the characters 一 .. 日 (天), single or as ranges "1-5", "一至五",
// apart or run together, with ',', '，', '、' or spaces between; "周" and "星期" before a day are
// allowed.
DaysRead ParseWeekdays(std::string_view text, Days& days) {
  static const std::pair<std::string_view, int> kNames[] = {
      {U8(u8"一"), 0}, {U8(u8"二"), 1}, {U8(u8"三"), 2}, {U8(u8"四"), 3}, {U8(u8"五"), 4},
      {U8(u8"六"), 5}, {U8(u8"日"), 6}, {U8(u8"天"), 6}, {"1", 0},        {"2", 1},
      {"3", 2},        {"4", 3},        {"5", 4},        {"6", 5},        {"7", 6}};
  static const std::string_view kSeparators[] = {",", " ", U8(u8"，"), U8(u8"、"), U8(u8"\u3000")};
  static const std::string_view kPrefixes[] = {U8(u8"星期"), U8(u8"周"), U8(u8"礼拜")};
  static const std::string_view kRanges[] = {"-", "~", U8(u8"至"), U8(u8"到"), U8(u8"－"),
                                             U8(u8"～")};
  auto take = [&text](std::string_view what) {
    if (!text.starts_with(what)) return false;
    text.remove_prefix(what.size());
    return true;
  };
  auto day = [&](int& index) {
    for (std::string_view prefix : kPrefixes) {
      if (take(prefix)) break;
    }
    for (const auto& [name, value] : kNames) {
      if (take(name)) {
        index = value;
        return true;
      }
    }
    return false;
  };
  std::uint8_t mask = 0;
  bool previousWasDay = false;  // a range needs a day before it
  int previous = 0;
  while (!text.empty()) {
    bool separated = false;
    for (std::string_view separator : kSeparators) {
      if (take(separator)) {
        separated = true;
        break;
      }
    }
    if (separated) {
      previousWasDay = false;
      continue;
    }
    bool ranged = false;
    if (previousWasDay) {
      for (std::string_view range : kRanges) {
        if (take(range)) {
          ranged = true;
          break;
        }
      }
    }
    int index = 0;
    if (!day(index)) return DaysRead::kUnreadable;
    if (ranged) {
      if (index < previous) return DaysRead::kUnreadable;
      for (int i = previous; i <= index; ++i) mask |= static_cast<std::uint8_t>(1u << i);
      previousWasDay = false;
    } else {
      mask |= static_cast<std::uint8_t>(1u << index);
      previous = index;
      previousWasDay = true;
    }
  }
  if (mask == 0) return DaysRead::kUnreadable;
  days = Days{Days::Kind::Weekdays, mask, 0, 0, 0};
  return DaysRead::kOk;
}

DaysRead ParseDays(std::string_view text, Days& days) {
  if (text.empty() || text == U8(u8"每天") || text == U8(u8"每日")) {
    days = Days{};
    return DaysRead::kOk;
  }
  if (text.size() >= 6 && AllDigits(text.substr(0, 4), 4, 4) && (text[4] == '-' || text[4] == '/')) {
    return ParseDate(text, days);
  }
  return ParseWeekdays(text, days);
}

std::string Clock(std::int64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}

std::string DateText(int year, int month, int day) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

}  // namespace

ItemOrProblem ParseItem(std::string_view start, std::string_view length, std::string_view name,
                        std::string_view days) {
  start = Trim(start);
  length = Trim(length);
  name = Trim(name);
  days = Trim(days);
  Item item;
  if (!ParseStart(start, item.startSecond)) return {std::nullopt, Reason("开始时间无法识别", start)};
  switch (ParseLength(length, item.lengthSeconds)) {
    case LengthRead::kOk:
      break;
    case LengthRead::kUnreadable:
      return {std::nullopt, Reason("时长无法识别", length)};
    case LengthRead::kTooLong:
      return {std::nullopt, Reason("时长超过99:59:59", length)};
  }
  if (item.lengthSeconds == 0) return {std::nullopt, "时长不能为零"};
  switch (ParseDays(days, item.days)) {
    case DaysRead::kOk:
      break;
    case DaysRead::kUnreadable:
      return {std::nullopt, Reason("日期无法识别", days)};
    case DaysRead::kNoSuchDate:
      return {std::nullopt, Reason("日期不存在", days)};
  }
  item.name = std::string(name);
  return {std::move(item), {}};
}

std::string StartText(const Item& item) { return Clock(item.startSecond); }

std::string LengthText(const Item& item) { return Clock(item.lengthSeconds); }

std::string DaysText(const Days& days) {
  static const std::string_view kNames[] = {U8(u8"一"), U8(u8"二"), U8(u8"三"), U8(u8"四"),
                                            U8(u8"五"), U8(u8"六"), U8(u8"日")};
  switch (days.kind) {
    case Days::Kind::Every:
      return {};
    case Days::Kind::Weekdays: {
      std::string text;
      for (int i = 0; i < 7; ++i) {
        if (days.weekdays & (1u << i)) text += kNames[i];
      }
      return text;
    }
    case Days::Kind::Date:
      return DateText(days.year, days.month, days.day);
  }
  return {};
}

std::string CheckItem(const Item& item) {
  if (item.startSecond < 0 || item.startSecond > 86399) return "开始时间无法识别";
  if (item.lengthSeconds == 0) return "时长不能为零";
  if (item.lengthSeconds < 0) return "时长无法识别";
  if (item.lengthSeconds > kMaxLengthSeconds) return "时长超过99:59:59";
  switch (item.days.kind) {
    case Days::Kind::Every:
      return {};
    case Days::Kind::Weekdays:
      if ((item.days.weekdays & 0x7F) == 0 || (item.days.weekdays & 0x80) != 0) {
        return "日期无法识别";
      }
      return {};
    case Days::Kind::Date:
      if (!DateExists(item.days.year, item.days.month, item.days.day)) {
        if (item.days.year < 0 || item.days.year > 9999 || item.days.month < 0 ||
            item.days.month > 99 || item.days.day < 0 || item.days.day > 99) {
          return "日期无法识别";
        }
        return Reason("日期不存在", DateText(item.days.year, item.days.month, item.days.day));
      }
      return {};
  }
  return "日期无法识别";
}

std::optional<LineProblem> CheckRundown(const Rundown& rundown) {
  for (std::size_t i = 0; i < rundown.items.size(); ++i) {
    std::string reason = CheckItem(rundown.items[i]);
    if (!reason.empty()) return LineProblem{static_cast<int>(i) + 2, std::move(reason)};
  }
  return std::nullopt;
}

std::vector<int> OverlappingLines(const Rundown& rundown) {
  const std::vector<Item>& items = rundown.items;
  // Items by weekday, dated items by their day; items that cannot be used take no part.
  std::vector<std::size_t> byWeekday[7];
  std::map<std::int64_t, std::vector<std::size_t>> byDate;
  std::int64_t longest = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    if (!CheckItem(item).empty()) continue;
    longest = std::max<std::int64_t>(longest, item.lengthSeconds);
    if (item.days.kind == Days::Kind::Date) {
      byDate[DaysFromCivil(item.days.year, item.days.month, item.days.day)].push_back(i);
    } else {
      for (int d = 0; d < 7; ++d) {
        if (item.days.kind == Days::Kind::Every || (item.days.weekdays & (1u << d))) {
          byWeekday[d].push_back(i);
        }
      }
    }
  }
  // The days to lay out: two weeks for the recurring items (a run lasts under five days), and
  // around each date as far as a run can reach.
  const std::int64_t reach = longest / 86400 + 1;
  std::vector<std::int64_t> days;
  for (std::int64_t d = 4; d < 18; ++d) days.push_back(d);  // from Monday 1970-01-05
  for (const auto& [date, unused] : byDate) {
    for (std::int64_t d = date - reach; d <= date + reach; ++d) days.push_back(d);
  }
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());

  struct Run {
    std::int64_t start, end;
    std::size_t item;
  };
  std::vector<Run> runs;
  for (std::int64_t d : days) {
    auto add = [&](std::size_t i) {
      const std::int64_t start = d * 86400 + items[i].startSecond;
      runs.push_back({start, start + items[i].lengthSeconds, i});
    };
    for (std::size_t i : byWeekday[WeekdayIndex(d)]) add(i);
    if (auto it = byDate.find(d); it != byDate.end()) {
      for (std::size_t i : it->second) add(i);
    }
  }
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
    return a.start != b.start ? a.start < b.start : a.item < b.item;
  });
  // Sweep in order of start: every run still going when another starts is the earlier of a pair.
  std::vector<bool> overlapping(items.size(), false);
  using Going = std::pair<std::int64_t, std::size_t>;  // end, item
  std::priority_queue<Going, std::vector<Going>, std::greater<Going>> going;
  for (const Run& run : runs) {
    while (!going.empty() && going.top().first <= run.start) going.pop();
    while (!going.empty()) {
      overlapping[going.top().second] = true;
      going.pop();
    }
    going.push({run.end, run.item});
  }
  std::vector<int> lines;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (overlapping[i]) lines.push_back(static_cast<int>(i) + 2);
  }
  return lines;
}

}  // namespace vantrel::rundown
