// The machine's own wake-up delay, as a yardstick for the flip delay: a plain
// native thread sleeps to 2 ms before each second boundary (as the clock's
// waker does) and measures how late it wakes. Run beside the flip-delay
// probe, over the same seconds, it shows how much of a late flip the machine
// alone accounts for.
//
//   wake_floor N    N seconds; prints one line of key=value figures

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

long long NowNs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 120;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: wake_floor SECONDS\n");
    return 2;
  }
  constexpr long long kSecond = 1000000000LL, kAhead = 2000000LL;
  std::vector<double> late;
  for (int i = 0; i < seconds; ++i) {
    const long long wakeAt = (NowNs() / kSecond + 1) * kSecond - kAhead;
    const timespec due{static_cast<time_t>(wakeAt / kSecond), static_cast<long>(wakeAt % kSecond)};
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &due, nullptr) != 0) {
    }
    late.push_back(static_cast<double>(NowNs() - wakeAt) / 1e6);
  }
  std::sort(late.begin(), late.end());
  const auto at = [&](double q) {
    const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(late.size())));
    return late[std::clamp<size_t>(rank, 1, late.size()) - 1];
  };
  const auto over5 = std::count_if(late.begin(), late.end(), [](double d) { return d > 5.0; });
  std::printf("wake_floor samples=%zu median_ms=%.1f p99_ms=%.1f max_ms=%.1f over_5ms=%d\n",
              late.size(), at(0.5), at(0.99), late.back(), static_cast<int>(over5));
  return 0;
}
