#include "ui/system_clock.h"

namespace vantrel {
namespace {

using PreciseClockReader = void(WINAPI*)(FILETIME*);

PreciseClockReader PreciseClock() {
  static const PreciseClockReader reader = reinterpret_cast<PreciseClockReader>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"),
                                             "GetSystemTimePreciseAsFileTime")));
  return reader;
}

}  // namespace

bool HasPreciseSystemClock() { return PreciseClock() != nullptr; }

FILETIME SystemClockNow() {
  FILETIME now;
  if (const PreciseClockReader precise = PreciseClock()) {
    precise(&now);
  } else {
    GetSystemTimeAsFileTime(&now);
  }
  return now;
}

}  // namespace vantrel
