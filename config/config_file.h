#pragma once
// config.ini on disk: whole-file reads, and writes that replace the file
// atomically, so that a crash or a full disk never leaves it half written. The
// file may be GBK, UTF-8 or UTF-16LE (config_file_text.h); values go in and
// out as GBK, and a write keeps the file's encoding. No handle is kept open
// between calls.

#include <span>
#include <string>
#include <string_view>

#include "config/settings.h"

namespace vantrel {

// The file's bytes; a missing file (or folder) gives empty bytes and true.
// False when the file exists but cannot be read.
bool ReadConfigFile(const std::wstring& path, std::string& bytes);

// The value of `key` in `section`; empty text when the file, section or key
// is missing or the file cannot be read.
std::string ReadConfigValue(const std::wstring& path, std::string_view section,
                            std::string_view key);

// Sets one value. The new contents go to a file beside it (path + ".new"),
// which then replaces it with ReplaceFileW, so that the file keeps its
// attributes and permissions. Where no file can be created beside it but the
// file itself can be written, it is rewritten in place and flushed; only then
// can a crash during the write leave it half written. False, with the old file
// untouched and no new file left behind, when the folder is missing, the file
// is read-only, a UTF-16 file is damaged (odd length) or any step fails.
bool WriteConfigValue(const std::wstring& path, std::string_view section, std::string_view key,
                      std::string_view value);
// Sets several values, in order, with one replacement of the file: either
// all of them reach the file or none does.
bool WriteConfigValues(const std::wstring& path, std::span<const ProfileWrite> writes);

}  // namespace vantrel
