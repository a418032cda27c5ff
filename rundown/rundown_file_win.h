#pragma once
// 节目单.csv on Windows: where it lies (beside config.ini), GBK through the
// system's code page 936, one reading of the file, and a watcher that reads it
// again off the window thread whenever it changes and hands what it read to
// the window thread.

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clock/zone_rules.h"
#include "rundown/rundown.h"

namespace vantrel::rundown {

// The rundown file: 节目单.csv in config.ini's folder.
std::wstring RundownPath();

// GBK as the system's code page 936, without best-fit mapping: a character
// GBK lacks becomes "?".
class SystemTextCodec final : public TextCodec {
 public:
  std::string GbkToUtf8(std::string_view gbk) const override;
  std::string Utf8ToGbk(std::string_view utf8) const override;
};
const TextCodec& SystemCodec();

// The PC's zone by its rules for the year before, the year of and the year
// after the instant it was last read around; read again with Refresh (a call
// into the system: on a clock step, and when the year moves on).
class SystemLocalZone final : public LocalZone {
 public:
  std::int32_t OffsetAt(std::int64_t unixSeconds) const override;
  void Refresh(std::int64_t unixSeconds);
  // The rules were read around another year than `unixSeconds`'s.
  bool RefreshDue(std::int64_t unixSeconds) const;

 private:
  ZoneYears years_;
  int centreYear_ = 0;
  bool read_ = false;
};

// Unix seconds now, from the precise system clock.
std::int64_t UnixNow();
// Local time in slash form ("2026/12/24/18/0/0") of a Unix instant.
std::string SlashFormAt(std::int64_t unixSeconds, const LocalZone& zone);

// One look at the file.
struct FileReading {
  enum class Kind {
    kMissing,     // no file: no rundown
    kRead,        // read; `csv` holds it (some lines may have been left out)
    kUnreadable,  // locked, unreadable or without one usable line: the last good rundown stays
  };
  Kind kind = Kind::kMissing;
  CsvRead csv;
  // Why the file is not (fully) in use (GBK): the lines left out and why, or
  // why it could not be read; empty when all of it is in use.
  std::string status;
};

// Reads the file at `path` on the calling thread. A file held open by another
// program without sharing (Excel) is kUnreadable with a status that says so.
FileReading ReadRundownFile(const std::wstring& path, const TextCodec& codec);

// The lines that could not be read, as the status names them: "第3行：开始时间无法识别；..."
// (GBK); the first few, then how many more.
std::string ProblemsText(const std::vector<LineProblem>& problems);

// Watches the file from a thread of its own: a change of the folder (or, where
// the system gives no notice, a look every half second) that changed the
// file's size, time or presence has it read again; each new reading goes to
// `onReading` on the thread that made the watcher, through a message to a
// message-only window. A file that stays locked is tried again at every look
// and reported once per change of its status; a file that disappears is
// reported missing only once a second look still misses it (an editor saving
// by delete and rename).
class RundownWatcher {
 public:
  using Handler = std::function<void(FileReading reading)>;
  // Made on the window thread; starts watching at once (its first look reads
  // the file and reports it).
  RundownWatcher(std::wstring path, Handler onReading, const TextCodec& codec = SystemCodec());
  // Stops the thread and waits for it; readings not delivered yet are dropped.
  ~RundownWatcher();
  RundownWatcher(const RundownWatcher&) = delete;
  RundownWatcher& operator=(const RundownWatcher&) = delete;

  // Looks again at once, and reads the file even when it seems unchanged.
  void LookAgain();

 private:
  struct Signature {
    bool exists = false;
    ULONGLONG size = 0;
    FILETIME written{};
    FILETIME created{};
    bool operator==(const Signature& other) const;
  };
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Run();
  void Look(bool force);
  void Post(FileReading reading);
  void Deliver();

  std::wstring path_;
  Handler onReading_;
  const TextCodec& codec_;
  HWND window_ = nullptr;
  HANDLE stop_ = nullptr;
  HANDLE again_ = nullptr;
  std::mutex mutex_;
  std::vector<FileReading> pending_;  // posted, not yet delivered, in order
  // The watcher thread's own: what it last took and reported.
  std::optional<Signature> taken_;
  std::optional<FileReading::Kind> postedKind_;
  std::string postedStatus_;
  bool missingOnce_ = false;
  bool retry_ = false;
  std::thread thread_;
};

}  // namespace vantrel::rundown
