#include "clock/clock_jump.h"

namespace vantrel {

bool ClockJumpDetector::Jumped(std::int64_t steady_ms, std::int64_t system_ms) {
  const std::optional<Reading> last = last_;
  last_ = Reading{steady_ms, system_ms};
  if (!last) return false;
  const std::int64_t difference = (system_ms - last->system_ms) - (steady_ms - last->steady_ms);
  return difference > kClockJumpThresholdMs || difference < -kClockJumpThresholdMs;
}

}  // namespace vantrel
