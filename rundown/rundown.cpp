// Placeholder so that the program links while the rundown is written.
#include "rundown/rundown.h"

namespace vantrel::rundown {

ItemOrProblem ParseItem(std::string_view, std::string_view, std::string_view, std::string_view) {
  return {std::nullopt, "?"};
}
std::string StartText(const Item&) { return {}; }
std::string LengthText(const Item&) { return {}; }
std::string DaysText(const Days&) { return {}; }
std::optional<LineProblem> CheckRundown(const Rundown&) { return std::nullopt; }
std::vector<int> OverlappingLines(const Rundown&) { return {}; }
CsvRead ReadRundownCsv(std::string_view, const TextCodec&) { return {}; }
std::string WriteRundownCsv(const Rundown&, const CsvLayout&, const TextCodec&) { return {}; }
std::int64_t LocalToUnix(const CivilTime&, const LocalZone&) { return 0; }
Target FindTarget(const Rundown&, std::int64_t, std::int64_t, const LocalZone&, std::int64_t) {
  return {};
}

}  // namespace vantrel::rundown
