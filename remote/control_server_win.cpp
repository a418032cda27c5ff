// What the control port's server takes from Windows: the PC clock, the
// computer's names, the view's files held in the exe and the system's code
// page 936 for a rundown sent as GBK.

#include <windows.h>

#include <iterator>

#include "remote/control_server.h"
#include "ui/system_clock.h"
#include "ui/text_win.h"

namespace vantrel::remote {

namespace {

constexpr std::uint64_t kUnixEpochTicks = 116444736000000000ULL;  // 1970-01-01 in 100 ns

std::uint64_t TicksOf(const FILETIME& time) {
  ULARGE_INTEGER ticks;
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  return ticks.QuadPart;
}

// The names a Host header may give for this machine besides the loopback
// ones: the computer's NetBIOS, DNS and fully qualified names.
std::vector<std::string> ComputerNames() {
  std::vector<std::string> names;
  for (const COMPUTER_NAME_FORMAT format :
       {ComputerNameNetBIOS, ComputerNameDnsHostname, ComputerNameDnsFullyQualified}) {
    wchar_t name[256] = {};
    DWORD size = static_cast<DWORD>(std::size(name));
    if (GetComputerNameExW(format, name, &size) && size > 0) {
      names.push_back(Utf8(std::wstring_view(name, size)));
    }
  }
  return names;
}

// The system time in Unix milliseconds, to the microsecond.
double UnixMsNow() {
  return static_cast<double>(TicksOf(SystemClockNow()) - kUnixEpochTicks) / 10000.0;
}

// The bytes of an RCDATA resource of the exe, which stay mapped for as long as
// the program runs; nothing when it is missing.
std::optional<std::string_view> ResourceBytes(std::string_view name) {
  const std::wstring wideName(name.begin(), name.end());  // ASCII names
  const HMODULE module = GetModuleHandleW(nullptr);
  const HRSRC found = FindResourceW(module, wideName.c_str(), RT_RCDATA);
  if (!found) return std::nullopt;
  const HGLOBAL loaded = LoadResource(module, found);
  const DWORD size = SizeofResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return std::nullopt;
  return std::string_view(static_cast<const char*>(bytes), size);
}

// GBK through the system's code page 936, UTF-8 through UTF-16.
class SystemCodec : public rundown::TextCodec {
 public:
  std::string GbkToUtf8(std::string_view gbk) const override { return Utf8(Wide(gbk)); }
  std::string Utf8ToGbk(std::string_view utf8) const override {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int wide = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (wide <= 0) return {};
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), wide);
    return Gbk(text);
  }
};

}  // namespace

ControlServer::ControlServer(SnapshotSource snapshot, ChangeSender send, StampSource stamp,
                             const ZoneConversions& zones)
    : ControlServer(ServerHooks{std::move(snapshot), std::move(send), std::move(stamp), UnixMsNow,
                                ResourceBytes, ComputerNames, std::make_shared<SystemCodec>()},
                    zones) {}

LocalStamp ReadLocalStamp() {
  const FILETIME now = SystemClockNow();
  LocalStamp stamp;
  stamp.unixMs = static_cast<std::int64_t>((TicksOf(now) - kUnixEpochTicks) / 10000);
  SYSTEMTIME utc{}, local{};
  if (FileTimeToSystemTime(&now, &utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    stamp.local = {local.wYear, local.wMonth,  local.wDay,
                   local.wHour, local.wMinute, local.wSecond};
    stamp.millis = local.wMilliseconds;
  }
  return stamp;
}

}  // namespace vantrel::remote
