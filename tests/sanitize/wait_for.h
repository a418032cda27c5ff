#pragma once
// Waiting in the sanitizer tests: for what a step means, never for a fixed time.

#include <chrono>
#include <thread>

namespace vantrel::sanitize {

// How long a step may take before the test gives up on it: a failure, never
// a verdict on speed.
inline constexpr std::chrono::seconds kPatience{30};

// Polls `done` until it holds; false when kPatience ran out first.
template <typename Done>
bool WaitFor(Done done) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace vantrel::sanitize
