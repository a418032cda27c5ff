// The portable half of a clock tick: the decisions the four timer handlers take from the time of
// the tick and the schedule texts, without a window. Zone conversions use a fixed offset (UTC+8),
// so the figures leave out the platform's file-time calls.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "clock/countdown.h"
#include "clock/date_time.h"

namespace vantrel {
namespace {

// 1970-01-01 00:00:00 in wall-clock seconds since 1899-12-30 00:00:00.
constexpr std::int64_t kUnixEpoch = std::int64_t{25569} * 86400;
constexpr std::int64_t kBeijingOffset = 8 * 3600;

class FixedOffsetZones final : public ZoneConversions {
 public:
  explicit FixedOffsetZones(DateTime now) : now_(now) {}
  std::int64_t ToUnix(DateTime value) const override {
    if (value == 0) value = now_;
    return ToLinearSeconds(value) - kUnixEpoch - kBeijingOffset;
  }
  DateTime FromUnix(std::int64_t seconds) const override {
    return FromLinearSeconds(seconds + kUnixEpoch + kBeijingOffset);
  }

 private:
  DateTime now_;
};

DateTime At(int year, int month, int day, int hour, int minute, int second) {
  DateTime value = 0;
  CivilToDateTime({year, month, day, hour, minute, second}, value);
  return value;
}

// The tick falls 5 minutes into a 60-minute programme that started at 20:00.
const DateTime kNow = At(2024, 5, 1, 20, 5, 0);
const Schedule kOnAir{"2024/5/1/20/0/0", "60", "假", "0"};

void BM_ClockTickText(benchmark::State& state) {
  DateTime now = kNow;
  for (auto _ : state) {
    benchmark::DoNotOptimize(now);
    std::string text = ClockTickText(now);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ClockTickText);

void BM_StartTick(benchmark::State& state) {
  DateTime now = kNow;
  for (auto _ : state) {
    benchmark::DoNotOptimize(now);
    StartTickResult result = StartTick(now, kOnAir);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_StartTick);

void BM_EndTick(benchmark::State& state) {
  DateTime now = kNow;
  const FixedOffsetZones zones(kNow);
  for (auto _ : state) {
    benchmark::DoNotOptimize(now);
    EndTickResult result = EndTick(now, kOnAir, zones);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_EndTick);

// Arg 1: the caption counts up (on air: parse, two conversions); 0: before the start.
void BM_SupervisorTick(benchmark::State& state) {
  DateTime now = kNow;
  const bool started = state.range(0) != 0;
  const FixedOffsetZones zones(kNow);
  for (auto _ : state) {
    benchmark::DoNotOptimize(now);
    SupervisorResult result = SupervisorTick(now, kOnAir, started, zones);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_SupervisorTick)->ArgName("started")->Arg(1)->Arg(0);

// Arg: 0 slash form, 1 character form, 2 dash form, 3 unreadable text.
void BM_ParseDateTime(benchmark::State& state) {
  static const char* const kForms[] = {"2024/5/1/20/0/0", "2024年5月1日20时0分0秒",
                                       "2024-05-01 20:00:00", "2024/13/1/20/0/0"};
  const std::string text = kForms[state.range(0)];
  for (auto _ : state) {
    DateTime value = ParseDateTime(text);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_ParseDateTime)->ArgName("form")->DenseRange(0, 3);

// A start a year old with auto-reset on: one supervisor tick finds today's start.
void BM_RollOverYearOld(benchmark::State& state) {
  const DateTime now = At(2024, 5, 1, 20, 30, 0);
  const Schedule schedule{"2023/5/2/20/0/0", "60", "真", "0"};
  const FixedOffsetZones zones(now);
  const SupervisorResult first = SupervisorTick(now, schedule, true, zones);
  if (!first.newStartTime || *first.newStartTime != "2024/5/1/20/0/0") {
    state.SkipWithError("the roll-over did not land on today's start");
    return;
  }
  for (auto _ : state) {
    SupervisorResult result = SupervisorTick(now, schedule, true, zones);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_RollOverYearOld);

}  // namespace
}  // namespace vantrel

BENCHMARK_MAIN();
