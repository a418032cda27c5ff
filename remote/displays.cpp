#include "remote/displays.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace vantrel::remote {

namespace {

using Json = nlohmann::json;

// A figure of the report: absent or null gives nothing; otherwise a finite
// number within the limit (and not below `lowest`).
bool ReadFigure(const Json& report, const char* name, double lowest,
                std::optional<double>& figure, std::string& error) {
  const auto found = report.find(name);
  if (found == report.end() || found->is_null()) return true;
  if (!found->is_number()) {
    error = std::string(name) + ": not a number";
    return false;
  }
  const double value = found->get<double>();
  if (!std::isfinite(value) || value < lowest || value > kReportFigureLimit) {
    error = std::string(name) + ": out of bounds";
    return false;
  }
  figure = value;
  return true;
}

Json Rounded(const std::optional<double>& figure) {
  if (!figure) return nullptr;
  return std::round(*figure * 100) / 100;
}

}  // namespace

bool IsReport(std::string_view message) {
  const Json parsed = Json::parse(message, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return false;
  const auto type = parsed.find("type");
  return type != parsed.end() && *type == "report";
}

std::optional<DisplayReport> ParseReport(std::string_view message, std::string& error) {
  const Json parsed = Json::parse(message, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  const auto type = parsed.find("type");
  if (type == parsed.end() || *type != "report") {
    error = "not a report";
    return std::nullopt;
  }
  DisplayReport report;
  const auto page = parsed.find("page");
  if (page == parsed.end() || !page->is_string()) {
    error = "page: not a string";
    return std::nullopt;
  }
  const std::string pageText = page->get<std::string>();
  for (const std::string_view known : kReportPages) {
    if (pageText == known) report.page = pageText;
  }
  if (report.page.empty()) {
    error = "page: not one of the view's pages";
    return std::nullopt;
  }
  const double anything = -kReportFigureLimit;
  if (!ReadFigure(parsed, "offset_ms", anything, report.offsetMs, error) ||
      !ReadFigure(parsed, "round_trip_ms", 0, report.roundTripMs, error) ||
      !ReadFigure(parsed, "flip_late_median_ms", anything, report.flipLateMedianMs, error) ||
      !ReadFigure(parsed, "flip_late_max_ms", anything, report.flipLateMaxMs, error)) {
    return std::nullopt;
  }
  const auto flips = parsed.find("flips");
  if (flips != parsed.end() && !flips->is_null()) {
    // Unsigned first: a count past the signed range must not wrap.
    const bool whole = flips->is_number_unsigned()
                           ? flips->get<std::uint64_t>() <= kReportFlipLimit
                           : flips->is_number_integer() && flips->get<std::int64_t>() >= 0 &&
                                 flips->get<std::int64_t>() <= kReportFlipLimit;
    if (!whole) {
      error = "flips: not a whole number from 0 to " + std::to_string(kReportFlipLimit);
      return std::nullopt;
    }
    report.flips = static_cast<int>(flips->get<std::int64_t>());
  }
  return report;
}

std::string DisplaysJson(const std::vector<DisplayRow>& rows, std::size_t feeds,
                         double nowUnixMs) {
  Json list = Json::array();
  for (const DisplayRow& row : rows) {
    const DisplayReport& report = row.report;
    list.push_back({
        {"address", row.address},
        {"port", row.port},
        {"page", report.page},
        {"offset_ms", Rounded(report.offsetMs)},
        {"round_trip_ms", Rounded(report.roundTripMs)},
        {"flip_late_median_ms", Rounded(report.flipLateMedianMs)},
        {"flip_late_max_ms", Rounded(report.flipLateMaxMs)},
        {"flips", report.flips},
        {"connected_unix_ms", std::llround(row.connectedUnixMs)},
        {"connected_ms", std::llround(nowUnixMs - row.connectedUnixMs)},
        {"report_unix_ms", std::llround(row.reportUnixMs)},
        {"report_age_ms", std::llround(nowUnixMs - row.reportUnixMs)},
    });
  }
  const Json document = {
      {"unix_ms", std::llround(nowUnixMs)}, {"feeds", feeds}, {"displays", std::move(list)}};
  return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vantrel::remote
