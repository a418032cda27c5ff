#include "settings/start_time.h"

#include <cstdint>

#include "config/settings.h"

namespace vantrel {
namespace {

// Each replacement is a change of its own: the field is read again before
// the second test, as the window does when its change notice recomposes.
bool WrapField(std::string& text, int limit) {
  bool changed = false;
  if (TextToInt(text) >= limit) {
    text = "0";
    changed = true;
  }
  if (TextToInt(text) <= -1) {
    text = std::to_string(limit - 1);
    changed = true;
  }
  return changed;
}

}  // namespace

bool WrapTimeFields(TimeFields& fields) {
  bool changed = WrapField(fields.second, 60);
  changed = WrapField(fields.minute, 60) || changed;
  changed = WrapField(fields.hour, 24) || changed;
  return changed;
}

std::string ComposeStartText(int year, int month, int day, const TimeFields& fields) {
  return std::to_string(year) + "/" + std::to_string(month) + "/" + std::to_string(day) + "/" +
         fields.hour + "/" + fields.minute + "/" + fields.second;
}

std::string SteppedFieldText(std::string_view text, int step) {
  return std::to_string(std::int64_t{TextToInt(text)} + step);
}

}  // namespace vantrel
