/*
 * Decides at each timer tick whether to query, and turns the last sample into the displayed time.
 * Due records only visibility; the caller reports a start through QueryStarted and the outcome
 * through Answered or Failed, on which At and SampleText then depend.
 */
#include "timesync/ntp_schedule.h"

namespace vantrel {

bool ShouldQuery(std::uint64_t now_ms, std::optional<std::uint64_t> last_query_start_ms,
                 bool page_visible, bool became_visible) {
  if (!page_visible) return false;
  if (became_visible || !last_query_start_ms) return true;
  // The first comparison keeps the unsigned difference from wrapping when now_ms is the smaller.
  return now_ms >= *last_query_start_ms && now_ms - *last_query_start_ms >= kNtpPollIntervalMs;
}

bool NtpPollSchedule::Due(std::uint64_t now_ms, bool page_visible) {
  const bool became_visible = page_visible && !was_visible_;
  was_visible_ = page_visible;
  return ShouldQuery(now_ms, last_query_start_ms_, page_visible, became_visible);
}

void BeijingClockReading::ClockStepped(std::int64_t step_ns) {
  if (state_ && *state_) (*state_)->offset_ns -= step_ns;
}

std::optional<TimeRecord> BeijingClockReading::At(UnixNanos now) const {
  if (!state_) return std::nullopt;
  // Returned as it is, without the eight-hour shift.
  if (!*state_) return NtpFailureTime();
  return UtcToBeijing(UtcRecordOf(now + (*state_)->offset_ns));
}

std::optional<std::string> BeijingClockReading::SampleText() const {
  if (!state_) return std::nullopt;
  if (!*state_) return std::string(kNoAnswerText);
  return FormatNtpSample(**state_);
}

}  // namespace vantrel
