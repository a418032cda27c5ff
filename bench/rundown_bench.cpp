// The rundown at the size of a broadcast week, 7 days of 500 programmes each: reading 节目单.csv
// (GBK, CRLF, as Excel saves it), writing it back, the overlap warning, and finding the programme
// shown and the next one (done when the rundown or the shown programme changes, never per tick).
// GBK is converted with glibc's iconv here; the program uses the system's code page 936.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "rundown/rundown.h"
#include "tests/unit/rundown_iconv_codec.h"

namespace vantrel::rundown {
namespace {

constexpr int kDays = 7;
constexpr int kPerDay = 500;

// Narrow literals are GBK: the file's bytes.
std::string WeekFile() {
  static const char* const kWeekdays[] = {"一", "二", "三", "四", "五", "六", "日"};
  std::string file = "开始,时长,节目名称,日期\r\n";
  char line[128];
  for (int d = 0; d < kDays; ++d) {
    for (int k = 0; k < kPerDay; ++k) {
      const int start = k * 172;
      std::snprintf(line, sizeof line, "%d:%02d:%02d,0:02:50,\"新闻 %d-%d, 第%d条\",%s\r\n",
                    start / 3600, start / 60 % 60, start % 60, d + 1, k, k, kWeekdays[d]);
      file += line;
    }
  }
  return file;
}

const IconvCodec& Codec() {
  static const IconvCodec codec;
  return codec;
}

// 2026-12-24 12:00:00 in Beijing.
constexpr std::int64_t kNow = 1798084800;
const FixedOffsetZone kZone(8 * 3600);

void BM_ReadRundownCsv(benchmark::State& state) {
  const std::string file = WeekFile();
  for (auto _ : state) {
    CsvRead read = ReadRundownCsv(file, Codec());
    benchmark::DoNotOptimize(read);
  }
  state.counters["items"] = static_cast<double>(ReadRundownCsv(file, Codec()).rundown.items.size());
  state.counters["bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_ReadRundownCsv)->Unit(benchmark::kMillisecond);

void BM_WriteRundownCsvUnchanged(benchmark::State& state) {
  const CsvRead read = ReadRundownCsv(WeekFile(), Codec());
  for (auto _ : state) {
    std::string bytes = WriteRundownCsv(read.rundown, read.layout, Codec());
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_WriteRundownCsvUnchanged)->Unit(benchmark::kMillisecond);

void BM_OverlappingLines(benchmark::State& state) {
  const CsvRead read = ReadRundownCsv(WeekFile(), Codec());
  for (auto _ : state) {
    std::vector<int> lines = OverlappingLines(read.rundown);
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_OverlappingLines)->Unit(benchmark::kMillisecond);

void BM_FindTarget(benchmark::State& state) {
  const CsvRead read = ReadRundownCsv(WeekFile(), Codec());
  std::int64_t now = kNow;
  for (auto _ : state) {
    Target target = FindTarget(read.rundown, now, 30, kZone);
    benchmark::DoNotOptimize(target);
    now += 7;
  }
}
BENCHMARK(BM_FindTarget)->Unit(benchmark::kMicrosecond);

// The same through the zone's rules as Windows gives them (China Standard Time, no daylight
// saving): every offset computed from the rules.
void BM_FindTargetZoneRules(benchmark::State& state) {
  const CsvRead read = ReadRundownCsv(WeekFile(), Codec());
  ZoneRules china;
  china.bias = -480;
  const ZoneYearsLocalZone zone(ZoneYears{2026, {china}});
  std::int64_t now = kNow;
  for (auto _ : state) {
    Target target = FindTarget(read.rundown, now, 30, zone);
    benchmark::DoNotOptimize(target);
    now += 7;
  }
}
BENCHMARK(BM_FindTargetZoneRules)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrel::rundown

BENCHMARK_MAIN();
