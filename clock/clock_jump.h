#pragma once
// Steps of the PC clock that no one announced: the clock was set (by hand, by
// the time service, by a tool) and the program got no WM_TIMECHANGE, or got
// it late. Between two readings the system clock and the steady clock move
// alike, give or take the slewing of a time service (a few milliseconds a
// second); a step shows as a difference between the two. Portable: the caller
// passes both clocks in milliseconds.

#include <cstdint>
#include <optional>

namespace vantrel {

// A difference between the two clocks this large between two readings is a
// step: far above what slewing and the readings' own steps (15.6 ms on many
// PCs) give, far below what a viewer would notice.
inline constexpr std::int64_t kClockJumpThresholdMs = 250;

class ClockJumpDetector {
 public:
  // A reading of the steady clock and of the system clock (any epoch, ms).
  // True when the system clock moved by more than kClockJumpThresholdMs more
  // or less than the steady clock since the last reading; never on the first.
  bool Jumped(std::int64_t steady_ms, std::int64_t system_ms);

 private:
  struct Reading {
    std::int64_t steady_ms;
    std::int64_t system_ms;
  };
  std::optional<Reading> last_;
};

}  // namespace vantrel
