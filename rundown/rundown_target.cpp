// Which programme is on: the rundown's runs laid out on the local days around now.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "rundown/calendar.h"
#include "rundown/rundown.h"

namespace vantrel::rundown {
namespace {

using namespace calendar;

// 1970-01-01 00:00:00 in seconds since 1899-12-30 00:00:00.
constexpr std::int64_t kUnixEpochLinear = std::int64_t{25569} * 86400;
constexpr std::int64_t kDay = 86400;

// The local wall clock as seconds since 1970-01-01 00:00:00 of that clock.
std::int64_t LocalSeconds(const CivilTime& local) {
  return DaysFromCivil(local.year, local.month, local.day) * kDay +
         std::int64_t{local.hour} * 3600 + std::int64_t{local.minute} * 60 + local.second;
}

std::int64_t LocalToUnixSeconds(std::int64_t local, const LocalZone& zone) {
  const std::int64_t before = local - zone.OffsetAt(local - kDay);
  const std::int64_t after = local - zone.OffsetAt(local + kDay);
  const bool beforeFits = before + zone.OffsetAt(before) == local;
  const bool afterFits = after + zone.OffsetAt(after) == local;
  if (beforeFits && afterFits) return std::min(before, after);  // twice: the first
  if (beforeFits) return before;
  if (afterFits) return after;
  // The clocks skip this time: the first instant after the gap, where the offset changes.
  std::int64_t low = std::min(before, after), high = std::max(before, after);
  const std::int32_t lowOffset = zone.OffsetAt(low);
  if (zone.OffsetAt(high) == lowOffset) return high;
  while (high - low > 1) {
    const std::int64_t middle = low + (high - low) / 2;
    (zone.OffsetAt(middle) == lowOffset ? low : high) = middle;
  }
  return high;
}

struct Laid {
  std::int64_t start;
  std::int64_t end;  // start + length, cut short later
  std::size_t item;
  std::int64_t day;
};

class Layout {
 public:
  Layout(const Rundown& rundown, const LocalZone& zone) : items_(rundown.items), zone_(zone) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const Item& item = items_[i];
      if (!CheckItem(item).empty()) continue;
      longest_ = std::max<std::int64_t>(longest_, item.lengthSeconds);
      if (item.days.kind == Days::Kind::Date) {
        dated_.push_back({DaysFromCivil(item.days.year, item.days.month, item.days.day), i});
      } else {
        recurring_ = true;
        for (int d = 0; d < 7; ++d) {
          if (item.days.kind == Days::Kind::Every || (item.days.weekdays & (1u << d))) {
            byWeekday_[d].push_back(i);
          }
        }
      }
    }
  }

  std::int64_t longest() const { return longest_; }
  bool recurring() const { return recurring_; }

  // The runs of the recurring items on the days first .. last and of every dated item from
  // `first` on, in order of start, ties removed and each cut short by the next.
  std::vector<Laid> Runs(std::int64_t first, std::int64_t last) const {
    std::vector<Laid> runs;
    std::size_t expected = 0;
    for (const auto& items : byWeekday_) expected += items.size();
    runs.reserve(expected * static_cast<std::size_t>(last - first + 1) / 7 + dated_.size() + 8);
    for (std::int64_t d = first; d <= last; ++d) {
      const std::vector<std::size_t>& items = byWeekday_[WeekdayIndex(d)];
      if (items.empty()) continue;
      // One offset for the whole day unless it changes near it.
      const std::int64_t midnight = d * kDay;
      const std::int32_t offset = zone_.OffsetAt(midnight - kDay);
      const bool steady = zone_.OffsetAt(midnight + 2 * kDay) == offset &&
                          zone_.OffsetAt(midnight + kDay / 2) == offset;
      for (std::size_t i : items) {
        const std::int64_t local = midnight + items_[i].startSecond;
        const std::int64_t start = steady ? local - offset : LocalToUnixSeconds(local, zone_);
        runs.push_back({start, start + items_[i].lengthSeconds, i, d});
      }
    }
    for (const auto& [d, i] : dated_) {
      if (d < first) continue;
      const std::int64_t start = LocalToUnixSeconds(d * kDay + items_[i].startSecond, zone_);
      runs.push_back({start, start + items_[i].lengthSeconds, i, d});
    }
    std::sort(runs.begin(), runs.end(), [](const Laid& a, const Laid& b) {
      return a.start != b.start ? a.start < b.start : a.item < b.item;
    });
    // Of runs starting together the earlier line's stays.
    runs.erase(std::unique(runs.begin(), runs.end(),
                           [](const Laid& a, const Laid& b) { return a.start == b.start; }),
               runs.end());
    for (std::size_t k = 0; k + 1 < runs.size(); ++k) {
      runs[k].end = std::min(runs[k].end, runs[k + 1].start);
    }
    return runs;
  }

  Occurrence ToOccurrence(const Laid& run) const {
    const Date date = CivilFromDays(run.day);
    const std::int32_t s = items_[run.item].startSecond;
    return Occurrence{run.item, run.start, run.end,
                      CivilTime{date.year, date.month, date.day, s / 3600, s / 60 % 60, s % 60}};
  }

 private:
  const std::vector<Item>& items_;
  const LocalZone& zone_;
  std::vector<std::size_t> byWeekday_[7];
  std::vector<std::pair<std::int64_t, std::size_t>> dated_;
  std::int64_t longest_ = 0;
  bool recurring_ = false;
};

}  // namespace

std::int32_t ZoneYearsLocalZone::OffsetAt(std::int64_t unixSeconds) const {
  return LocalMinusUtcMinutes((unixSeconds + kUnixEpochLinear) * 1000, years_) * 60;
}

std::int64_t LocalToUnix(const CivilTime& local, const LocalZone& zone) {
  return LocalToUnixSeconds(LocalSeconds(local), zone);
}

Target FindTarget(const Rundown& rundown, std::int64_t nowUnix, std::int64_t waitSeconds,
                  const LocalZone& zone, std::int64_t skipThrough) {
  Target target;
  const Layout layout(rundown, zone);
  const std::int64_t wait = std::clamp<std::int64_t>(waitSeconds, 0, 7 * kDay);
  const std::int64_t today = FloorDiv(nowUnix + zone.OffsetAt(nowUnix), kDay);
  // A run that started further back has ended, wait included, before now.
  const std::int64_t first = today - 2 - (layout.longest() + wait) / kDay;
  for (std::int64_t last = today + 8;; last += 7) {
    const std::vector<Laid> runs = layout.Runs(first, last);
    // The runs the key has not passed over.
    const auto begin = std::upper_bound(
        runs.begin(), runs.end(), skipThrough,
        [](std::int64_t value, const Laid& run) { return value < run.start; });
    // The last to have started at or before now, and the first after it.
    auto after = std::upper_bound(begin, runs.end(), nowUnix,
                                  [](std::int64_t value, const Laid& run) { return value < run.start; });
    auto shown = runs.end();
    if (after != begin && nowUnix <= std::prev(after)->end + wait) {
      shown = std::prev(after);
    } else {
      shown = after;
    }
    // Runs of recurring items lie complete only up to the horizon: the shown one, the next one
    // and the one after it (which cuts the next one short) must lie before it.
    const std::int64_t horizon = (last + 1) * kDay - 14 * 3600;
    const auto lastNeeded = shown == runs.end() ? shown : std::next(shown, std::min<std::ptrdiff_t>(2, runs.end() - shown));
    const bool complete = !layout.recurring() ||
                          (lastNeeded != runs.end() && lastNeeded->start < horizon);
    if (!complete && last < today + 8 + 35) continue;
    if (shown == runs.end()) return target;
    target.shown = layout.ToOccurrence(*shown);
    const auto next = std::next(shown);
    if (next != runs.end()) target.next = layout.ToOccurrence(*next);
    target.onAir = shown->start <= nowUnix && nowUnix < shown->end;
    std::int64_t until = INT64_MAX;
    if (shown->start <= nowUnix) {
      if (nowUnix < shown->end) until = std::min(until, shown->end);
      until = std::min(until, shown->end + wait + 1);
      if (next != runs.end()) until = std::min(until, next->start);
    } else {
      until = shown->start;
    }
    target.validUntil = until;
    return target;
  }
}

std::string NameLineText(const Rundown& rundown, const Target& target, std::int64_t nowUnix,
                         const LocalZone& zone) {
  const auto nameOf = [&rundown](const Occurrence& occurrence) -> std::string_view {
    return occurrence.item < rundown.items.size() ? std::string_view(rundown.items[occurrence.item].name)
                                                  : std::string_view();
  };
  if (!target.shown) return {};
  if (target.onAir) return std::string(nameOf(*target.shown));
  const std::optional<Occurrence>& coming =
      target.shown->startUnix > nowUnix ? target.shown : target.next;
  if (!coming) return {};
  constexpr std::int64_t kDay = 86400;
  const std::int64_t local = coming->startUnix + zone.OffsetAt(coming->startUnix);
  const std::int64_t minuteOfDay = ((local % kDay + kDay) % kDay) / 60;
  char clock[8];
  std::snprintf(clock, sizeof clock, "%02d:%02d", static_cast<int>(minuteOfDay / 60),
                static_cast<int>(minuteOfDay % 60));
  std::string line = reinterpret_cast<const char*>(u8"下一节目 ");
  line += clock;
  const std::string_view name = nameOf(*coming);
  if (!name.empty()) {
    line += ' ';
    line += name;
  }
  return line;
}

}  // namespace vantrel::rundown
