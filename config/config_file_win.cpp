#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "config/config_file.h"
#include "config/config_file_text.h"
#include "config/in_place_write.h"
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

// config.ini open for writing, its steps as the in-place rewrite takes them.
class OpenFileSteps : public InPlaceFile {
 public:
  explicit OpenFileSteps(HANDLE file) : file_(file) {}

  bool SetSize(std::uint64_t size) override { return Seek(size) && SetEndOfFile(file_) != FALSE; }
  bool WriteAt(std::uint64_t offset, std::string_view bytes) override {
    return Seek(offset) && WriteAll(file_, bytes);
  }
  bool Flush() override { return FlushFileBuffers(file_) != FALSE; }

 private:
  bool Seek(std::uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file_, to, nullptr, FILE_BEGIN) != FALSE;
  }

  HANDLE file_;
};

// Where no new file can be made beside config.ini (a folder the operator may
// not write to, with only the file opened up), the file itself is rewritten:
// grown first, so that a full disk fails before the old content is touched,
// and put back as it was when a step fails.
bool WriteInPlace(const std::wstring& path, std::string_view oldBytes, std::string_view newBytes) {
  FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  OpenFileSteps steps(file.get());
  return RewriteInPlace(steps, oldBytes, newBytes) && file.Close();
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
// the rename over it fail; asking first spares writing a new file for nothing.
bool CanBeReplaced(const std::wstring& path) {
  FileHandle file(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.valid();
}

// The attributes a new config.ini takes over from the old one. Read-only
// never comes to this: such a file is not written.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Gives the new file the old one's attributes and access list, so that the
// rename puts a file in its place that differs from it only in content.
bool TakeOverMetadata(const std::wstring& newFile, const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  std::string access = ReadAccessList(path);
  if (!access.empty() && ReadAccessList(newFile) != access &&
      !SetFileSecurityW(newFile.c_str(), DACL_SECURITY_INFORMATION,
                        reinterpret_cast<PSECURITY_DESCRIPTOR>(access.data()))) {
    return false;
  }
  const DWORD kept = attributes & kKeptAttributes;
  return kept == 0 || SetFileAttributesW(newFile.c_str(), kept) != FALSE;
}

// The new content goes to config.ini.new, written and flushed in full, with
// the old file's attributes and access list; one rename then puts it in
// config.ini's place. The rename is the only step that touches config.ini,
// so a crash at any moment leaves the old file or the new one, never none.
// A failed step after the new file was made removes it.
//
// No ReplaceFileW: some systems (Wine) carry it out as several renames and a
// delete, and a crash between them leaves no config.ini at all.
enum class Replacement { kDone, kNoNewFile, kFailed };
Replacement ReplaceByNewFile(const std::wstring& path, std::string_view bytes, bool exists) {
  const std::wstring newFile = path + L".new";
  if (exists && !CanBeReplaced(path)) return Replacement::kFailed;
  // One left by a crash may carry a copied attribute that keeps it from being
  // written over.
  const DWORD leftover = GetFileAttributesW(newFile.c_str());
  if (leftover != INVALID_FILE_ATTRIBUTES && (leftover & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
      (leftover & (kKeptAttributes | FILE_ATTRIBUTE_READONLY)) != 0) {
    SetFileAttributesW(newFile.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  bool written = false;
  {
    FileHandle file(CreateFileW(newFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return Replacement::kNoNewFile;
    written = WriteAll(file.get(), bytes) && FlushFileBuffers(file.get()) && file.Close();
  }
  Replacement result = Replacement::kFailed;
  if (written) {
    // A new file that cannot be given the old one's attributes or access
    // list would change them: the old file is then written in place instead.
    if (exists && !TakeOverMetadata(newFile, path)) {
      result = Replacement::kNoNewFile;
    } else if (MoveFileExW(newFile.c_str(), path.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return Replacement::kDone;
    }
  }
  SetFileAttributesW(newFile.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(newFile.c_str());
  return result;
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
  switch (ReplaceByNewFile(path, *updated, exists)) {
    case Replacement::kDone:
      return true;
    case Replacement::kNoNewFile:
      return exists && WriteInPlace(path, original, *updated);
    case Replacement::kFailed:
      break;
  }
  return false;
}

bool ReplaceWholeFile(const std::wstring& path, std::string_view bytes) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return false;
  }
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  switch (ReplaceByNewFile(path, bytes, exists)) {
    case Replacement::kDone:
      return true;
    case Replacement::kNoNewFile: {
      std::string original;
      return exists && ReadConfigFile(path, original) && WriteInPlace(path, original, bytes);
    }
    case Replacement::kFailed:
      break;
  }
  return false;
}

}  // namespace vantrel
