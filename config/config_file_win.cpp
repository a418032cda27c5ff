#include <windows.h>

#include <cstddef>
#include <optional>
#include <utility>

#include "config/config_file.h"
#include "config/config_file_text.h"
#include "config/profile.h"

namespace vantrel {
namespace {

// No config.ini of ours comes near this; a larger file is refused rather than
// loaded whole into a 32-bit process.
constexpr LONGLONG kMaxFileSize = 16 * 1024 * 1024;

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Close(); }

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

  bool Close() {
    if (!valid()) return true;
    const bool closed = CloseHandle(handle_) != FALSE;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

bool ReadAll(HANDLE file, std::string& bytes) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size) || size.QuadPart > kMaxFileSize) return false;
  std::string data(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < data.size()) {
    DWORD read = 0;
    if (!ReadFile(file, data.data() + done, static_cast<DWORD>(data.size() - done), &read,
                  nullptr)) {
      return false;
    }
    if (read == 0) break;  // the file got shorter meanwhile
    done += read;
  }
  data.resize(done);
  bytes = std::move(data);
  return true;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

// GBK as the system's code page 936 knows it. No best-fit mapping: a character
// GBK lacks becomes "?", never a look-alike such as "=" or "[".
class SystemGbk : public GbkConverter {
 public:
  std::u16string ToUtf16(std::string_view gbk) const override {
    if (gbk.empty()) return {};
    const int length = static_cast<int>(gbk.size());
    const int chars = MultiByteToWideChar(kGbkCodePage, 0, gbk.data(), length, nullptr, 0);
    if (chars <= 0) return {};
    std::u16string out(static_cast<std::size_t>(chars), u'\0');
    MultiByteToWideChar(kGbkCodePage, 0, gbk.data(), length, reinterpret_cast<wchar_t*>(out.data()),
                        chars);
    return out;
  }

  std::string ToGbk(std::u16string_view text) const override {
    if (text.empty()) return {};
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide, length, nullptr,
                                          0, "?", nullptr);
    if (bytes <= 0) return std::string(text.size(), '?');
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide, length, out.data(), bytes, "?",
                        nullptr);
    return out;
  }

 private:
  static constexpr UINT kGbkCodePage = 936;
};

// Where no new file can be made beside config.ini (a folder the operator may
// not write to, with only the file opened up), the file itself is rewritten.
bool WriteInPlace(const std::wstring& path, std::string_view bytes) {
  FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  return WriteAll(file.get(), bytes) && SetEndOfFile(file.get()) &&
         FlushFileBuffers(file.get()) && file.Close();
}

// The file's access list (its DACL, in a self-relative security descriptor);
// empty when it cannot be read.
std::string ReadAccessList(const std::wstring& path) {
  DWORD needed = 0;
  GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::string descriptor(needed, '\0');
  if (!GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION,
                        reinterpret_cast<PSECURITY_DESCRIPTOR>(descriptor.data()), needed,
                        &needed)) {
    return {};
  }
  return descriptor;
}

// Another program holding config.ini open without letting it be deleted makes
// the replacement fail; asking first keeps a failing replacement from leaving
// anything behind.
bool CanBeReplaced(const std::wstring& path) {
  FileHandle file(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.valid();
}

// The new contents go to a file beside config.ini, which then takes its place.
// ReplaceFileW keeps the replaced file's attributes, security descriptor,
// creation time and short name. `made` tells whether the new file could be
// created at all.
bool ReplaceByNewFile(const std::wstring& path, std::string_view bytes, bool exists, bool& made) {
  const std::wstring temporary = path + L".new";
  bool written = false;
  {
    FileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    made = file.valid();
    if (!made) return false;
    written = WriteAll(file.get(), bytes) && FlushFileBuffers(file.get()) && file.Close();
  }
  if (!written) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  if (!exists) {
    if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    DeleteFileW(temporary.c_str());
    return false;
  }
  const DWORD attributes = GetFileAttributesW(path.c_str());
  std::string access = ReadAccessList(path);
  if (CanBeReplaced(path) &&
      ReplaceFileW(path.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                   nullptr, nullptr)) {
    // Not every implementation (Wine) carries the attributes and the access
    // list over; the archive bit is left as the write set it.
    if (!access.empty() && ReadAccessList(path) != access) {
      SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION,
                       reinterpret_cast<PSECURITY_DESCRIPTOR>(access.data()));
    }
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD now = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && now != INVALID_FILE_ATTRIBUTES &&
        (now & kKept) != (attributes & kKept)) {
      SetFileAttributesW(path.c_str(), (now & ~kKept) | (attributes & kKept));
    }
    return true;
  }
  // Without a backup name, a failure to rename the new file leaves no
  // config.ini at all: the new file is then put in its place by name.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
      GetFileAttributesW(temporary.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
  }
  DeleteFileW(temporary.c_str());
  return false;
}

}  // namespace

bool ReadConfigFile(const std::wstring& path, std::string& bytes) {
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
    bytes.clear();
    return true;
  }
  return ReadAll(file.get(), bytes);
}

std::string ReadConfigValue(const std::wstring& path, std::string_view section,
                            std::string_view key) {
  std::string bytes;
  if (!ReadConfigFile(path, bytes)) return {};
  return ReadProfileValue(ConfigTextAsGbk(bytes, SystemGbk()), section, key);
}

bool WriteConfigValue(const std::wstring& path, std::string_view section, std::string_view key,
                      std::string_view value) {
  const ProfileWrite write{section, key, std::string(value)};
  return WriteConfigValues(path, std::span(&write, 1));
}

bool WriteConfigValues(const std::wstring& path, std::span<const ProfileWrite> writes) {
  // A read-only config.ini is the user's way of fixing the settings; not every
  // file system refuses to rename over it, so the attribute is checked here.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return false;
  }
  std::string original;
  if (!ReadConfigFile(path, original)) return false;
  const std::optional<std::string> updated = ApplyConfigWrites(original, writes, SystemGbk());
  if (!updated) return false;

  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  bool made = false;
  if (ReplaceByNewFile(path, *updated, exists, made)) return true;
  return exists && !made && WriteInPlace(path, *updated);
}

}  // namespace vantrel
