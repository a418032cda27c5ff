#pragma once
// The local zone's offset from UTC at any instant, from the zone's rules as the system describes
// them: a bias, and for a zone with daylight saving the two changes of the year with the bias in
// force after each. The window code reads the rules once (and again when the zone or the year
// changes); this applies them to every reading of the clock, so that the first reading after a
// change already has the new offset.

#include <cstdint>
#include <vector>

namespace vantrel {

// One change of a year, as the fields of a SYSTEMTIME. With year 0 the rule recurs: the day-th
// dayOfWeek (0 = Sunday) of the month, day 5 being the last one. Otherwise it is that date; in
// other years the same month and day.
struct ZoneChange {
  int year = 0;
  int month = 0;  // 0: the zone has no daylight saving
  int dayOfWeek = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int milliseconds = 0;
  friend bool operator==(const ZoneChange&, const ZoneChange&) = default;
};

// The rules of one year, in minutes: UTC = local time + bias + standardBias outside daylight
// saving, + bias + daylightBias during it. Daylight saving begins at daylightDate, a time of the
// standard local clock, and ends at standardDate, a time of the daylight-saving local clock.
struct ZoneRules {
  int bias = 0;
  int standardBias = 0;
  int daylightBias = 0;
  ZoneChange standardDate;
  ZoneChange daylightDate;
  friend bool operator==(const ZoneRules&, const ZoneRules&) = default;
};

// The rules of consecutive years from firstYear on; a year outside them takes the nearest one's.
struct ZoneYears {
  int firstYear = 0;
  std::vector<ZoneRules> rules;
  const ZoneRules* For(int year) const;
};

// Milliseconds on the scale of ToLinearSeconds (times 1000): since 1899-12-30 00:00:00 of the
// clock concerned, counting forwards on both sides of it.
//
// Local time minus UTC in minutes at the UTC instant `utcMs`, by the rules of its year (0 when
// there are none).
std::int32_t LocalMinusUtcMinutes(std::int64_t utcMs, const ZoneYears& zone);

// The local year of the UTC instant `utcMs`: the year whose rules a refresh should centre on.
int LocalYear(std::int64_t utcMs, const ZoneYears& zone);

}  // namespace vantrel
