#pragma once
// config.ini's writes on a thread of their own, so that no flush to the disk
// holds up the window thread. Sets of values are written in the order they
// were queued; sets that queue up while a write is under way are written
// together, applied in order to the file's content in one replacement, so the
// newest value of a key wins. A set that cannot be written leaves its failure
// note (what was not saved) for the window thread to take and report.
//
// Portable: the write itself is the caller's (WriteConfigValues on Windows).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/settings.h"

namespace vantrel {

class ConfigWriteQueue {
 public:
  // Writes the values, in order, to the file with one replacement; false when
  // none of them reached it.
  using WriteStep = std::function<bool(std::span<const ProfileWrite> writes)>;
  // Replaces the file at `path` by `bytes` as a whole; false when it could not.
  using FileStep = std::function<bool(const std::wstring& path, std::string_view bytes)>;

  // A whole file's outcome.
  struct FileResult {
    std::uint64_t id = 0;
    bool written = false;
    friend bool operator==(const FileResult&, const FileResult&) = default;
  };

  // How long the end of the program waits for the queue to be written.
  static constexpr std::chrono::milliseconds kExitWait{5000};

  // `step`, `fileStep` and `onFailure` run on the queue's thread. `onFailure`
  // runs after a write that failed with a note to report and after every
  // whole file (its outcome to take), and should only wake the thread that
  // takes the notes and outcomes.
  ConfigWriteQueue(WriteStep step, std::function<void()> onFailure, FileStep fileStep = {});
  // Writes what is queued first, waiting at most kExitWait; what is still
  // queued after that is dropped, but a write under way is always finished
  // (an in-place rewrite is never cut in half): the end waits for it.
  ~ConfigWriteQueue();
  ConfigWriteQueue(const ConfigWriteQueue&) = delete;
  ConfigWriteQueue& operator=(const ConfigWriteQueue&) = delete;

  // Queues one set of values. `failureNote` says what is lost when the set
  // cannot be written; an empty one leaves the failure unreported.
  void Write(std::span<const ProfileWrite> writes, std::string failureNote);
  // Queues a whole file, after everything queued before; the number under
  // which its outcome is left for TakeFileResults.
  std::uint64_t WriteFile(std::wstring path, std::string bytes);
  // Waits until everything queued has been written (or has failed), at most
  // `limit`. True when nothing is left to write.
  bool Finish(std::chrono::milliseconds limit);
  // Drops the sets queued and not yet begun (the operator quits without
  // waiting for them); a write under way goes on to its end. How many sets
  // were dropped.
  std::size_t Abandon();
  // The notes of the sets that failed since the last call, in order, each
  // distinct note once.
  std::vector<std::string> TakeFailureNotes();
  // The outcomes of the whole files written (or failed, or dropped: not
  // written) since the last call, in order.
  std::vector<FileResult> TakeFileResults();

 private:
  struct Shared;
  static void Run(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace vantrel
