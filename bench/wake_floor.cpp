// The machine's own wake-up delays, as yardsticks for the flip delay, over the
// same seconds as the flip-delay probe:
//  - a plain native thread sleeps to 2 ms before each second boundary (as the
//    clock's waker does) and measures how late it wakes;
//  - right after, it wakes another thread through a pipe, once on the same CPU
//    and once on the other CPU, and measures how long each hand-over takes.
// A flip under Wine is a chain of such hand-overs between the program's
// threads and the Wine server process (the timer, the posted wake, each text
// written), so a machine that is slow to wake a thread on another CPU is slow
// to flip, whatever the program does.
//
//   wake_floor N    N seconds; prints key=value lines: wake_floor, hop_same_cpu
//                   and, on a machine with two CPUs or more, hop_other_cpu

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

long long NowNs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

bool PinTo(pthread_t thread, int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return pthread_setaffinity_np(thread, sizeof(set), &set) == 0;
}

void Report(const char* name, std::vector<double> delays, double threshold, const char* over) {
  if (delays.empty()) return;
  std::sort(delays.begin(), delays.end());
  // Nearest rank, as the flip-delay probe reports it.
  const auto at = [&](double q) {
    const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(delays.size())));
    return delays[std::clamp<size_t>(rank, 1, delays.size()) - 1];
  };
  const auto count = std::count_if(delays.begin(), delays.end(), [&](double d) { return d > threshold; });
  std::printf("%s samples=%zu median_ms=%.2f p99_ms=%.2f max_ms=%.2f %s=%d\n", name, delays.size(),
              at(0.5), at(0.99), delays.back(), over, static_cast<int>(count));
}

// A thread blocked on a pipe, timing each hand-over from the moment written into the pipe.
class Receiver {
 public:
  explicit Receiver(int cpu) {
    if (pipe(fds_) != 0) std::abort();
    thread_ = std::thread([this] { Run(); });
    pinned_ = PinTo(thread_.native_handle(), cpu);
  }
  ~Receiver() {
    const long long stop = -1;
    if (write(fds_[1], &stop, sizeof(stop)) != sizeof(stop)) std::abort();
    thread_.join();
    close(fds_[0]);
    close(fds_[1]);
  }
  void Wake() {
    const long long sent = NowNs();
    if (write(fds_[1], &sent, sizeof(sent)) != sizeof(sent)) std::abort();
    // Hand-overs are timed one at a time.
    while (done_.load() != sent) std::this_thread::yield();
  }
  bool Pinned() const { return pinned_; }
  std::vector<double> delays;

 private:
  void Run() {
    long long sent = 0;
    while (read(fds_[0], &sent, sizeof(sent)) == sizeof(sent) && sent >= 0) {
      delays.push_back(static_cast<double>(NowNs() - sent) / 1e6);
      done_.store(sent);
    }
  }
  int fds_[2] = {-1, -1};
  std::thread thread_;
  std::atomic<long long> done_{0};
  bool pinned_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 120;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: wake_floor SECONDS\n");
    return 2;
  }
  const bool twoCpus = std::thread::hardware_concurrency() >= 2 && PinTo(pthread_self(), 0);
  Receiver same(0);
  Receiver other(twoCpus ? 1 : 0);
  const bool across = twoCpus && other.Pinned();
  std::vector<double> late;
  constexpr long long kSecond = 1000000000LL, kAhead = 2000000LL;
  for (int i = 0; i < seconds; ++i) {
    const long long wakeAt = (NowNs() / kSecond + 1) * kSecond - kAhead;
    const timespec due{static_cast<time_t>(wakeAt / kSecond), static_cast<long>(wakeAt % kSecond)};
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &due, nullptr) != 0) {
    }
    late.push_back(static_cast<double>(NowNs() - wakeAt) / 1e6);
    same.Wake();
    if (across) other.Wake();
  }
  Report("wake_floor", late, 5.0, "over_5ms");
  Report("hop_same_cpu", same.delays, 1.0, "over_1ms");
  if (across) Report("hop_other_cpu", other.delays, 1.0, "over_1ms");
  return 0;
}
