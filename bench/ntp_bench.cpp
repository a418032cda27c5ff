// How well one NTP query measures this PC's offset: BENCH_QUERIES (argument 1,
// default 100) queries against a fake server on 127.0.0.1 whose clock runs
// 3.250 s ahead of ours, with a path of 25 ms each way, and the error of each
// measured offset. Prints one line of key=value figures.

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "tests/support/fake_ntp_server.cpp"

namespace {

constexpr std::int64_t kAheadMs = 3250;
constexpr std::uint32_t kRoundTripMs = 50;

double Percentile(std::vector<double> sorted, double p) {
  const auto index = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size())));
  return sorted[std::min(sorted.size() - 1, index == 0 ? 0 : index - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantrel;
  const int queries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  testing_support::FakeNtpServers fake({testing_support::Answering(kAheadMs, kRoundTripMs)});
  if (!fake.Ready()) {
    std::fprintf(stderr, "ntp_bench: no fake server\n");
    return 1;
  }
  std::vector<double> errors;
  std::vector<double> delays;
  for (int i = 0; i < queries; ++i) {
    std::set<NtpServer> out_of_use;
    const NtpResult result = QueryBeijingTime(fake.Servers(), out_of_use);
    if (!result.answered) continue;
    errors.push_back(std::abs(static_cast<double>(result.sample.offset_ns) / kNanosPerMilli -
                              static_cast<double>(kAheadMs)));
    delays.push_back(static_cast<double>(result.sample.delay_ns) / kNanosPerMilli);
  }
  if (errors.empty()) {
    std::fprintf(stderr, "ntp_bench: no answer\n");
    return 1;
  }
  std::sort(errors.begin(), errors.end());
  std::sort(delays.begin(), delays.end());
  std::printf(
      "ntp queries=%d answered=%zu offset_error_median_ms=%.3f offset_error_p90_ms=%.3f "
      "offset_error_max_ms=%.3f round_trip_median_ms=%.3f round_trip_max_ms=%.3f\n",
      queries, errors.size(), Percentile(errors, 0.5), Percentile(errors, 0.9), errors.back(),
      Percentile(delays, 0.5), delays.back());
  return 0;
}
