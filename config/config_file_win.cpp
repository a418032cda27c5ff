#include <windows.h>

#include <cstddef>
#include <utility>

#include "config/config_file.h"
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
  return ReadProfileValue(bytes, section, key);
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
  std::string updated;
  if (!ReadConfigFile(path, updated)) return false;
  for (const ProfileWrite& write : writes) {
    updated = WriteProfileValue(updated, write.section, write.key, write.value);
  }

  const std::wstring temporary = path + L".new";
  bool written = false;
  {
    FileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    written = WriteAll(file.get(), updated) && FlushFileBuffers(file.get()) && file.Close();
  }
  if (!written || !MoveFileExW(temporary.c_str(), path.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace vantrel
