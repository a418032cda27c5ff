#include "timesync/ntp_schedule.h"

#include <algorithm>

namespace vantrel {
namespace {

bool ToDateTime(const TimeRecord& time, DateTime& out) {
  return CivilToDateTime({time.year, time.month, time.day, time.hour, time.minute, time.second},
                         out);
}

TimeRecord FromDateTime(DateTime value, int milliseconds) {
  const CivilTime civil = DateTimeToCivil(value);
  return MakeTimeRecord(civil.year, civil.month, civil.day, civil.hour, civil.minute, civil.second,
                        milliseconds);
}

}  // namespace

bool ShouldQuery(std::uint64_t now_ms, std::optional<std::uint64_t> last_query_start_ms,
                 bool page_visible, bool became_visible) {
  if (!page_visible) return false;
  if (became_visible || !last_query_start_ms) return true;
  return now_ms >= *last_query_start_ms && now_ms - *last_query_start_ms >= kNtpPollIntervalMs;
}

bool NtpPollSchedule::Due(std::uint64_t now_ms, bool page_visible) {
  const bool became_visible = page_visible && !was_visible_;
  was_visible_ = page_visible;
  return ShouldQuery(now_ms, last_query_start_ms_, page_visible, became_visible);
}

TimeRecord AdvanceBy(const TimeRecord& base, std::uint64_t elapsed_ms) {
  DateTime value = 0;
  if (!ToDateTime(base, value)) return {};
  const std::uint64_t total_ms = base.milliseconds + elapsed_ms;
  // Past 9999 the date-time clamps anyway; this keeps the count in range.
  constexpr std::uint64_t kMaxSeconds = std::uint64_t{1} << 40;
  const std::uint64_t seconds = std::min(total_ms / 1000, kMaxSeconds);
  const DateTime later =
      FromLinearSeconds(ToLinearSeconds(value) + static_cast<std::int64_t>(seconds));
  return FromDateTime(later, static_cast<int>(total_ms % 1000));
}

void BeijingClockReading::Answered(const TimeRecord& beijing, std::uint64_t received_ms) {
  answer_ = Answer{beijing, received_ms};
}

TimeRecord BeijingClockReading::At(std::uint64_t now_ms) const {
  if (!answer_) return NtpFailureTime();
  const std::uint64_t elapsed = now_ms > answer_->received_ms ? now_ms - answer_->received_ms : 0;
  return AdvanceBy(answer_->beijing, elapsed);
}

std::optional<TimeRecord> ClockSettingFor(const TimeRecord& beijing) {
  if (beijing == NtpFailureTime()) return std::nullopt;
  DateTime value = 0;
  if (!ToDateTime(beijing, value)) return std::nullopt;
  return FromDateTime(TimeRecordToDateTime(beijing), 0);
}

}  // namespace vantrel
