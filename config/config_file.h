#pragma once
// config.ini on disk: whole-file reads, and writes of one value that replace
// the file atomically, so that a crash or a full disk never leaves it half
// written. No handle is kept open between calls.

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
// which then replaces it. False, with the old file untouched and no new file
// left behind, when the folder is missing, the file is read-only or any step
// fails.
bool WriteConfigValue(const std::wstring& path, std::string_view section, std::string_view key,
                      std::string_view value);
// Sets several values, in order, with one replacement of the file: either
// all of them reach the file or none does.
bool WriteConfigValues(const std::wstring& path, std::span<const ProfileWrite> writes);

}  // namespace vantrel
