#pragma once
// The displays: what each browser view reports over the feed of how well it
// keeps to the studio PC's clock, and the list GET /api/displays answers.
// Portable; the server keeps one report per feed connection.
//
// A view sends, every two seconds,
//   {"type": "report", "page": "/" or "/clock", "offset_ms": N or null,
//    "round_trip_ms": N or null, "flip_late_median_ms": N or null,
//    "flip_late_max_ms": N or null, "flips": count}
// offset_ms is the view's device clock minus the studio PC's (+ when the
// device is ahead), as the view measured it through the time probe; the
// round trip is that of the probe it chose; the flip figures are how late
// its last `flips` turns of the digits came after the studio PC's second, by
// its own corrected clock (null before the first).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::remote {

// The pages that report.
inline constexpr std::string_view kReportPages[] = {"/", "/clock"};
// The largest figure a report may carry, in ms either way: a day.
inline constexpr double kReportFigureLimit = 86400.0 * 1000;
// The most flips a report may say its figures were taken from.
inline constexpr int kReportFlipLimit = 10000;

struct DisplayReport {
  std::string page;
  std::optional<double> offsetMs;
  std::optional<double> roundTripMs;
  std::optional<double> flipLateMedianMs;
  std::optional<double> flipLateMaxMs;
  int flips = 0;
  friend bool operator==(const DisplayReport&, const DisplayReport&) = default;
};

// Whether a feed message is a report (its "type" is "report"); the probe and
// anything else are not.
bool IsReport(std::string_view message);

// A report as the view sends it. Nothing when it is not one, or a field is
// of the wrong kind or out of bounds (a page not in kReportPages, a figure
// not finite or beyond kReportFigureLimit, a negative round trip, a count
// that is not a whole number from 0 to kReportFlipLimit); `error` then says
// why. Fields other than these are ignored.
std::optional<DisplayReport> ParseReport(std::string_view message, std::string& error);

// A display as the server lists it: the feed connection's peer, since when it
// is connected and when it last reported (PC clock, Unix ms), and its report.
struct DisplayRow {
  std::string address;
  std::uint16_t port = 0;
  double connectedUnixMs = 0;
  double reportUnixMs = 0;
  DisplayReport report;
};

// GET /api/displays:
//   {"unix_ms": now, "feeds": count of feed connections, "displays": [
//     {"address", "port", "page", "offset_ms", "round_trip_ms",
//      "flip_late_median_ms", "flip_late_max_ms", "flips",
//      "connected_unix_ms", "connected_ms" (how long), "report_unix_ms",
//      "report_age_ms"}, ...]}
// in the order given; the figures rounded to a hundredth of a millisecond.
std::string DisplaysJson(const std::vector<DisplayRow>& rows, std::size_t feeds, double nowUnixMs);

}  // namespace vantrel::remote
