#include "config/write_queue.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace vantrel {
namespace {

// A value as queued: its own copy of the names, which the caller may not keep.
struct QueuedWrite {
  std::string section;
  std::string key;
  std::string value;
};

struct QueuedSet {
  std::vector<QueuedWrite> writes;
  std::string failureNote;
};

}  // namespace

struct ConfigWriteQueue::Shared {
  WriteStep step;
  std::function<void()> onFailure;

  std::mutex mutex;
  std::condition_variable wake;  // something queued, or the end
  std::condition_variable idle;  // a write ended
  std::vector<QueuedSet> pending;
  bool writing = false;
  bool ending = false;
  std::vector<std::string> failureNotes;

  bool Idle() const { return pending.empty() && !writing; }
};

ConfigWriteQueue::ConfigWriteQueue(WriteStep step, std::function<void()> onFailure)
    : shared_(std::make_shared<Shared>()) {
  shared_->step = std::move(step);
  shared_->onFailure = std::move(onFailure);
  thread_ = std::thread([shared = shared_] { Run(shared); });
}

ConfigWriteQueue::~ConfigWriteQueue() {
  Finish(kExitWait);
  {
    std::lock_guard lock(shared_->mutex);
    shared_->ending = true;
    // Sets still queued are lost; the process may end once the thread has.
    shared_->pending.clear();
  }
  shared_->wake.notify_all();
  // A write under way is finished first: ending the process in the middle of
  // an in-place rewrite would leave config.ini cut.
  thread_.join();
}

std::size_t ConfigWriteQueue::Abandon() {
  std::size_t dropped = 0;
  {
    std::lock_guard lock(shared_->mutex);
    dropped = shared_->pending.size();
    shared_->pending.clear();
  }
  shared_->idle.notify_all();
  return dropped;
}

void ConfigWriteQueue::Write(std::span<const ProfileWrite> writes, std::string failureNote) {
  QueuedSet set;
  set.failureNote = std::move(failureNote);
  set.writes.reserve(writes.size());
  for (const ProfileWrite& w : writes) {
    set.writes.push_back({std::string(w.section), std::string(w.key), w.value});
  }
  {
    std::lock_guard lock(shared_->mutex);
    shared_->pending.push_back(std::move(set));
  }
  shared_->wake.notify_one();
}

bool ConfigWriteQueue::Finish(std::chrono::milliseconds limit) {
  std::unique_lock lock(shared_->mutex);
  return shared_->idle.wait_for(lock, limit, [this] { return shared_->Idle(); });
}

std::vector<std::string> ConfigWriteQueue::TakeFailureNotes() {
  std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->failureNotes, {});
}

void ConfigWriteQueue::Run(const std::shared_ptr<Shared>& shared) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->wake.wait(lock, [&] { return !shared->pending.empty() || shared->ending; });
    if (shared->pending.empty()) return;  // the end, with nothing left to write
    std::vector<QueuedSet> batch = std::exchange(shared->pending, {});
    shared->writing = true;
    lock.unlock();

    // Every set's values in the order they were queued: a later value of a
    // key overwrites an earlier one in the content before it is written.
    bool written = false;
    try {
      std::vector<ProfileWrite> writes;
      for (const QueuedSet& set : batch) {
        for (const QueuedWrite& w : set.writes) writes.push_back({w.section, w.key, w.value});
      }
      written = shared->step && shared->step(writes);
    } catch (...) {
      written = false;  // out of memory: the sets are lost, as on a failed write
    }

    bool report = false;
    lock.lock();
    if (!written) {
      for (const QueuedSet& set : batch) {
        if (set.failureNote.empty()) continue;
        std::vector<std::string>& notes = shared->failureNotes;
        if (std::find(notes.begin(), notes.end(), set.failureNote) == notes.end()) {
          notes.push_back(set.failureNote);
        }
        report = true;
      }
    }
    if (report && shared->onFailure) {
      lock.unlock();
      shared->onFailure();
      lock.lock();
    }
    // Idle only once the failure is on its way, so that whoever waited for
    // the queue finds it reported.
    shared->writing = false;
    shared->idle.notify_all();
  }
}

}  // namespace vantrel
