#pragma once
// The zone conversions of the running system, for the countdown engine:
// Unix seconds through the platform's file times, with the offset in force
// now (date_time_win.cpp). Windows only.

#include "clock/countdown.h"
#include "clock/date_time.h"

namespace vantrel {

class SystemZoneConversions final : public ZoneConversions {
 public:
  std::int64_t ToUnix(DateTime value) const override { return ToUnixSeconds(value); }
  DateTime FromUnix(std::int64_t seconds) const override { return FromUnixSeconds(seconds); }
};

}  // namespace vantrel
