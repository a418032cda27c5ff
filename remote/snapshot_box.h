#pragma once
// The latest snapshot of the clock, handed from the window thread to the
// control port's thread. Publishing swaps a pointer under a lock that either
// side holds only for that swap or copy, so the window thread never waits for
// the server.

#include <memory>
#include <mutex>

#include "remote/state_json.h"

namespace vantrel::remote {

class SnapshotBox {
 public:
  void Publish(std::shared_ptr<const ClockSnapshot> snapshot) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      current_.swap(snapshot);
    }
    // The previous snapshot, if no reader holds it, is freed here, unlocked.
  }
  std::shared_ptr<const ClockSnapshot> Current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const ClockSnapshot> current_;
};

}  // namespace vantrel::remote
