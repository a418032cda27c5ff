#pragma once
// The program's writes of config.ini: queued on the window thread, written on
// a thread of their own (ConfigWriteQueue), so that the clock never waits for
// the disk. A write that fails comes back to the window thread as a posted
// message and is handed to onWriteFailed there.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "config/write_queue.h"

namespace vantrel {

class ConfigWriter {
 public:
  using WriteStep = ConfigWriteQueue::WriteStep;
  using FileStep = ConfigWriteQueue::FileStep;

  // Writes to the file at `path` with WriteConfigValues, or through `step`
  // when one is given (a test holds or fails writes so). Made on the window
  // thread, to which failures come back.
  // Whole files are written with ReplaceWholeFile, or through `fileStep`.
  explicit ConfigWriter(std::wstring path, WriteStep step = {}, FileStep fileStep = {});
  // Writes what is still queued first (ConfigWriteQueue::kExitWait at most,
  // then the rest is dropped), and always lets a write under way end first.
  ~ConfigWriter();
  ConfigWriter(const ConfigWriter&) = delete;
  ConfigWriter& operator=(const ConfigWriter&) = delete;

  // On the window thread, after writes of values failed: what was not saved,
  // the failure notes of the lost writes joined.
  std::function<void(std::string_view what)> onWriteFailed;

  // Queues values to be written in one replacement, after everything queued
  // before. `failureNote` says what is lost when they cannot be written; with
  // none the failure is not reported.
  void Write(std::span<const ProfileWrite> writes, std::string failureNote = {});
  // Queues a whole file (the rundown) to replace `path` with one rename, after
  // everything queued before. `done` runs on the window thread with the
  // outcome: true once written; false when it failed or was dropped.
  void WriteFile(std::wstring path, std::string bytes, std::function<void(bool written)> done = {});
  // Waits until everything queued is written, at most `limit`, then reports
  // a failure not reported yet. True when nothing is left to write. The
  // calling thread's messages run meanwhile (the clock keeps turning); a
  // WM_QUIT met is posted again once the wait is over.
  bool Finish(std::chrono::milliseconds limit = ConfigWriteQueue::kExitWait);
  // Drops the writes queued and not yet begun; one under way goes on to its
  // end, which the writer's end waits for. How many sets were dropped.
  std::size_t Abandon();

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void ReportFailures();

  // A message-only window on the window thread: the queue posts to it.
  HWND window_ = nullptr;
  std::unique_ptr<ConfigWriteQueue> queue_;
  // What runs with each whole file's outcome, by its number.
  std::map<std::uint64_t, std::function<void(bool)>> fileDone_;
};

}  // namespace vantrel
