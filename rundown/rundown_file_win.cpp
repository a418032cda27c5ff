#include "rundown/rundown_file_win.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "clock/date_time.h"
#include "clock/local_clock_win.h"
#include "config/config_path.h"
#include "ui/system_clock.h"
#include "ui/debug_report.h"

namespace vantrel::rundown {
namespace {

constexpr wchar_t kWindowClass[] = L"VantrelRundownWatcher";
constexpr UINT kReadingMessage = WM_APP + 41;
constexpr UINT kGbkCodePage = 936;

// A look at the file this often, whatever the folder's notices say.
constexpr DWORD kLookMs = 500;
// After a notice, the writer is given this long to finish before the look.
constexpr DWORD kSettleMs = 100;
// No rundown comes near this; a larger file is refused rather than loaded.
constexpr LONGLONG kMaxFileSize = 16 * 1024 * 1024;
// The status names this many lines that could not be read, then how many more.
constexpr std::size_t kNamedProblems = 3;

std::wstring ToWide(std::string_view text, UINT codePage) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int chars = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  if (chars <= 0) return {};
  std::wstring out(static_cast<std::size_t>(chars), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), length, out.data(), chars);
  return out;
}

std::string FromWide(std::wstring_view text, UINT codePage) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // UTF-8 takes neither flags nor a default character.
  const bool gbk = codePage == kGbkCodePage;
  const DWORD flags = gbk ? WC_NO_BEST_FIT_CHARS : 0;
  const char* fallback = gbk ? "?" : nullptr;
  const int bytes =
      WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, fallback, nullptr);
  if (bytes <= 0) return std::string(text.size(), '?');
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(codePage, flags, text.data(), length, out.data(), bytes, fallback, nullptr);
  return out;
}

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (valid()) CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

FileReading Unreadable(std::string status) {
  FileReading reading;
  reading.kind = FileReading::Kind::kUnreadable;
  reading.status = std::move(status);
  return reading;
}

// Why the file could not be opened or read.
FileReading Failed(DWORD error) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
    return Unreadable("节目单文件被占用（可能正在Excel中打开），暂时无法读取。");
  }
  return Unreadable("节目单文件无法读取（错误 " + std::to_string(error) + "）。");
}

// 1970-01-01 on the scale of ToLinearSeconds.
constexpr std::int64_t kUnixEpochLinear = std::int64_t{25569} * 86400;

std::int64_t UtcMs(std::int64_t unixSeconds) { return (unixSeconds + kUnixEpochLinear) * 1000; }

bool SameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

}  // namespace

std::wstring RundownPath() {
  std::wstring path = ConfigPath();
  const std::size_t slash = path.find_last_of(L"\\/");
  path.resize(slash == std::wstring::npos ? 0 : slash + 1);
  return path + L"节目单.csv";
}

std::int32_t SystemLocalZone::OffsetAt(std::int64_t unixSeconds) const {
  if (!read_) return 0;
  return LocalMinusUtcMinutes(UtcMs(unixSeconds), years_) * 60;
}

void SystemLocalZone::Refresh(std::int64_t unixSeconds) {
  const int year = LocalYear(UtcMs(unixSeconds), years_);
  years_ = ReadSystemZoneYears(year);
  centreYear_ = year;
  read_ = true;
}

bool SystemLocalZone::RefreshDue(std::int64_t unixSeconds) const {
  return !read_ || LocalYear(UtcMs(unixSeconds), years_) != centreYear_;
}

std::int64_t UnixNow() {
  const FILETIME now = SystemClockNow();
  const auto ticks =
      static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
  constexpr std::int64_t kUnixEpochTicks = 116444736000000000;
  constexpr std::int64_t kTicksPerSecond = 10000000;
  const std::int64_t since = ticks - kUnixEpochTicks;
  return since >= 0 ? since / kTicksPerSecond : -((-since + kTicksPerSecond - 1) / kTicksPerSecond);
}

std::string SlashFormAt(std::int64_t unixSeconds, const LocalZone& zone) {
  return FormatSlashForm(FromLinearSeconds(unixSeconds + zone.OffsetAt(unixSeconds) + kUnixEpochLinear));
}

std::string SystemTextCodec::GbkToUtf8(std::string_view gbk) const {
  return FromWide(ToWide(gbk, kGbkCodePage), CP_UTF8);
}

std::string SystemTextCodec::Utf8ToGbk(std::string_view utf8) const {
  std::wstring wide = ToWide(utf8, CP_UTF8);
  // GBK has no character beyond the BMP: each such (a surrogate pair) is one "?".
  std::wstring single;
  single.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const wchar_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      single.push_back(L'?');
      ++i;
    } else {
      single.push_back(c);
    }
  }
  return FromWide(single, kGbkCodePage);
}

const TextCodec& SystemCodec() {
  static const SystemTextCodec codec;
  return codec;
}

std::string ProblemsText(const std::vector<LineProblem>& problems) {
  std::string text;
  for (std::size_t i = 0; i < problems.size() && i < kNamedProblems; ++i) {
    if (!text.empty()) text += "；";
    text += "第" + std::to_string(problems[i].line) + "行：" + problems[i].reason;
  }
  if (problems.size() > kNamedProblems) {
    text += "；另有" + std::to_string(problems.size() - kNamedProblems) + "行";
  }
  return text;
}

FileReading ReadRundownFile(const std::wstring& path, const TextCodec& codec) {
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    return Failed(error);
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size)) return Failed(GetLastError());
  if (size.QuadPart > kMaxFileSize) return Unreadable("节目单文件过大，无法读取。");
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read,
                  nullptr)) {
      return Failed(GetLastError());
    }
    if (read == 0) break;  // the file got shorter meanwhile
    done += read;
  }
  bytes.resize(done);

  FileReading reading;
  reading.kind = FileReading::Kind::kRead;
  reading.csv = ReadRundownCsv(bytes, codec);
  const std::vector<LineProblem>& problems = reading.csv.problems;
  if (problems.empty()) return reading;
  if (reading.csv.rundown.items.empty()) {
    return Unreadable("节目单中没有可用的节目：" + ProblemsText(problems) + "。");
  }
  reading.status = "节目单中有无法使用的行，已略过：" + ProblemsText(problems) + "。";
  return reading;
}

bool RundownWatcher::Signature::operator==(const Signature& other) const {
  return exists == other.exists && size == other.size && SameTime(written, other.written) &&
         SameTime(created, other.created);
}

RundownWatcher::RundownWatcher(std::wstring path, Handler onReading, const TextCodec& codec)
    : path_(std::move(path)), onReading_(std::move(onReading)), codec_(codec) {
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &RundownWatcher::WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  if (!registered) ui::ReportFailedCall(L"RegisterClassExW");
  window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  } else {
    ui::ReportFailedCall(L"CreateWindowExW");
  }
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  again_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!stop_ || !again_) {
    ui::ReportFailedCall(L"CreateEventW");
    return;
  }
  thread_ = std::thread([this] { Run(); });
}

RundownWatcher::~RundownWatcher() {
  if (stop_) SetEvent(stop_);
  if (thread_.joinable()) thread_.join();
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (stop_) CloseHandle(stop_);
  if (again_) CloseHandle(again_);
}

void RundownWatcher::LookAgain() {
  if (again_) SetEvent(again_);
}

void RundownWatcher::Run() {
  const std::size_t slash = path_.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"." : path_.substr(0, slash);
  HANDLE change = FindFirstChangeNotificationW(
      folder.c_str(), FALSE,
      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
  if (change == INVALID_HANDLE_VALUE) {
    // The looks every half second still find every change.
    ui::ReportFailedCall(L"FindFirstChangeNotificationW");
    change = nullptr;
  }
  bool force = true;
  for (;;) {
    Look(force);
    force = false;
    HANDLE handles[3] = {stop_, again_, change};
    const DWORD count = change ? 3 : 2;
    const DWORD woke = WaitForMultipleObjects(count, handles, FALSE, kLookMs);
    if (woke == WAIT_OBJECT_0) break;
    if (woke == WAIT_OBJECT_0 + 1) force = true;
    if (woke == WAIT_OBJECT_0 + 2) {
      if (!FindNextChangeNotification(change)) {
        FindCloseChangeNotification(change);
        change = nullptr;
      }
      // An editor that writes in several steps has them done before the look.
      if (WaitForSingleObject(stop_, kSettleMs) == WAIT_OBJECT_0) break;
    }
  }
  if (change) FindCloseChangeNotification(change);
}

void RundownWatcher::Look(bool force) {
  Signature now;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data) &&
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    now.exists = true;
    now.size = (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    now.written = data.ftLastWriteTime;
    now.created = data.ftCreationTime;
  }
  if (!now.exists) {
    // Gone for two looks in a row: no rundown.
    if (postedKind_ == FileReading::Kind::kMissing) return;
    if (!missingOnce_ && postedKind_) {
      missingOnce_ = true;
      return;
    }
    missingOnce_ = false;
    taken_ = now;
    retry_ = false;
    Post(FileReading{});
    return;
  }
  missingOnce_ = false;
  if (!force && !retry_ && taken_ && *taken_ == now) return;
  FileReading reading = ReadRundownFile(path_, codec_);
  if (reading.kind == FileReading::Kind::kMissing) {
    // Gone between the look and the read: the next look decides.
    taken_.reset();
    return;
  }
  if (reading.kind == FileReading::Kind::kUnreadable) {
    // Tried again at every look until it can be read; said once.
    retry_ = true;
    taken_ = now;
    if (postedKind_ == reading.kind && postedStatus_ == reading.status && !force) return;
    Post(std::move(reading));
    return;
  }
  retry_ = false;
  taken_ = now;
  Post(std::move(reading));
}

void RundownWatcher::Post(FileReading reading) {
  postedKind_ = reading.kind;
  postedStatus_ = reading.status;
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(reading));
  }
  if (window_) PostMessageW(window_, kReadingMessage, 0, 0);
}

void RundownWatcher::Deliver() {
  std::vector<FileReading> readings;
  {
    std::lock_guard lock(mutex_);
    readings = std::exchange(pending_, {});
  }
  for (FileReading& reading : readings) {
    if (onReading_) onReading_(std::move(reading));
  }
}

LRESULT CALLBACK RundownWatcher::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kReadingMessage) {
    auto* watcher = reinterpret_cast<RundownWatcher*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // No exception may leave a window procedure.
    try {
      if (watcher) watcher->Deliver();
    } catch (...) {
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace vantrel::rundown
