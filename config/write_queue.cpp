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

// A set of values, or a whole file (with its number) when `file` is set.
struct QueuedSet {
  std::vector<QueuedWrite> writes;
  std::string failureNote;
  bool file = false;
  std::uint64_t id = 0;
  std::wstring path;
  std::string bytes;
};

}  // namespace

struct ConfigWriteQueue::Shared {
  WriteStep step;
  FileStep fileStep;
  std::function<void()> onFailure;

  std::mutex mutex;
  std::condition_variable wake;  // something queued, or the end
  std::condition_variable idle;  // a write ended
  std::vector<QueuedSet> pending;
  bool writing = false;
  bool ending = false;
  std::vector<std::string> failureNotes;
  std::vector<FileResult> fileResults;
  std::uint64_t lastFileId = 0;

  // Whole files dropped unwritten: their outcome is a failure all the same.
  void DropPending() {
    for (const QueuedSet& set : pending) {
      if (set.file) fileResults.push_back({set.id, false});
    }
    pending.clear();
  }

  bool Idle() const { return pending.empty() && !writing; }
};

ConfigWriteQueue::ConfigWriteQueue(WriteStep step, std::function<void()> onFailure,
                                   FileStep fileStep)
    : shared_(std::make_shared<Shared>()) {
  shared_->step = std::move(step);
  shared_->fileStep = std::move(fileStep);
  shared_->onFailure = std::move(onFailure);
  thread_ = std::thread([shared = shared_] { Run(shared); });
}

ConfigWriteQueue::~ConfigWriteQueue() {
  Finish(kExitWait);
  {
    std::lock_guard lock(shared_->mutex);
    shared_->ending = true;
    // Sets still queued are lost; the process may end once the thread has.
    shared_->DropPending();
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
    shared_->DropPending();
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

std::uint64_t ConfigWriteQueue::WriteFile(std::wstring path, std::string bytes) {
  QueuedSet set;
  set.file = true;
  set.path = std::move(path);
  set.bytes = std::move(bytes);
  std::uint64_t id = 0;
  {
    std::lock_guard lock(shared_->mutex);
    id = ++shared_->lastFileId;
    set.id = id;
    shared_->pending.push_back(std::move(set));
  }
  shared_->wake.notify_one();
  return id;
}

bool ConfigWriteQueue::Finish(std::chrono::milliseconds limit) {
  std::unique_lock lock(shared_->mutex);
  return shared_->idle.wait_for(lock, limit, [this] { return shared_->Idle(); });
}

std::vector<std::string> ConfigWriteQueue::TakeFailureNotes() {
  std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->failureNotes, {});
}

std::vector<ConfigWriteQueue::FileResult> ConfigWriteQueue::TakeFileResults() {
  std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->fileResults, {});
}

void ConfigWriteQueue::Run(const std::shared_ptr<Shared>& shared) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->wake.wait(lock, [&] { return !shared->pending.empty() || shared->ending; });
    if (shared->pending.empty()) return;  // the end, with nothing left to write
    std::vector<QueuedSet> batch = std::exchange(shared->pending, {});
    shared->writing = true;
    lock.unlock();

    // Runs of value sets between whole files: each run's values in the order
    // they were queued, so that a later value of a key overwrites an earlier
    // one in the content before it is written. A whole file is written on its
    // own, in its place in the order.
    bool report = false;
    std::size_t first = 0;
    while (first < batch.size()) {
      if (batch[first].file) {
        const QueuedSet& set = batch[first];
        bool written = false;
        try {
          written = shared->fileStep && shared->fileStep(set.path, set.bytes);
        } catch (...) {
          written = false;
        }
        lock.lock();
        shared->fileResults.push_back({set.id, written});
        lock.unlock();
        report = true;
        ++first;
        continue;
      }
      std::size_t last = first;
      while (last < batch.size() && !batch[last].file) ++last;
      bool written = false;
      try {
        std::vector<ProfileWrite> writes;
        for (std::size_t i = first; i < last; ++i) {
          for (const QueuedWrite& w : batch[i].writes) {
            writes.push_back({w.section, w.key, w.value});
          }
        }
        written = shared->step && shared->step(writes);
      } catch (...) {
        written = false;  // out of memory: the sets are lost, as on a failed write
      }
      if (!written) {
        lock.lock();
        for (std::size_t i = first; i < last; ++i) {
          const QueuedSet& set = batch[i];
          if (set.failureNote.empty()) continue;
          std::vector<std::string>& notes = shared->failureNotes;
          if (std::find(notes.begin(), notes.end(), set.failureNote) == notes.end()) {
            notes.push_back(set.failureNote);
          }
          report = true;
        }
        lock.unlock();
      }
      first = last;
    }

    if (report && shared->onFailure) shared->onFailure();
    lock.lock();
    // Idle only once the failure is on its way, so that whoever waited for
    // the queue finds it reported.
    shared->writing = false;
    shared->idle.notify_all();
  }
}

}  // namespace vantrel
