#pragma once
// The start time as the settings window edits it: three free-text fields for
// hour, minute and second kept in range by wrapping, and the slash-form text
// composed from the picked date and the fields as typed.

#include <string>
#include <string_view>

namespace vantrel {

// The texts of the hour, minute and second fields, as typed.
struct TimeFields {
  std::string hour;
  std::string minute;
  std::string second;
  friend bool operator==(const TimeFields&, const TimeFields&) = default;
};

// Wraps the second, then the minute, then the hour field: a value at or above
// the field's limit (60, 60, 24) becomes "0", a negative value the largest
// valid one ("59", "59", "23"). The neighbouring fields never change, and a
// text that is not a number reads as 0 and stays as typed. True when any
// field text was replaced.
bool WrapTimeFields(TimeFields& fields);

// year/month/day/hour/minute/second, the date in plain decimal and the three
// field texts copied as they stand: 2024/5/1/08/30/0.
std::string ComposeStartText(int year, int month, int day, const TimeFields& fields);

// The text a spinner arrow writes into a field: its value plus `step` (+1 up,
// -1 down) in plain decimal, before wrapping ("60", "-1").
std::string SteppedFieldText(std::string_view text, int step);

}  // namespace vantrel
