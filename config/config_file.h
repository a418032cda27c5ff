#pragma once
// config.ini on disk: whole-file reads, and writes that replace the file
// atomically with one rename, so that a crash or a full disk never leaves it
// half written or missing. The file may be GBK, UTF-8 or UTF-16LE
// (config_file_text.h); values go in and out as GBK, and a write keeps the
// file's encoding. No handle is kept open between calls.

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

// Sets one value. The whole new content is written and flushed to a file
// beside it (path + ".new"), which takes over the file's attributes (hidden,
// system) and access list and then replaces it with one rename
// (MoveFileExW), so that a crash at any moment leaves the old file or the new
// one. A missing file is made the same way. Where no file can be created
// beside it but the file itself can be written, it is rewritten in place,
// grown first and flushed, the old content put back when a step fails (see
// in_place_write.h). False, with the old file untouched and no new file left
// behind, when the folder is missing, the file is read-only, a UTF-16 file is
// damaged (odd length) or any step fails. A new file left by a crash is never
// read; the next write replaces it.
//
// These run on the calling thread and wait for the disk: the program writes
// through ConfigWriter (config_writer.h), off its window thread.
bool WriteConfigValue(const std::wstring& path, std::string_view section, std::string_view key,
                      std::string_view value);
// Sets several values, in order, with one replacement of the file: either
// all of them reach the file or none does.
bool WriteConfigValues(const std::wstring& path, std::span<const ProfileWrite> writes);

// Replaces the file at `path` by `bytes` as a whole, the way WriteConfigValues
// replaces config.ini: a new file beside it, flushed, one rename (or, where no
// new file can be made, the file rewritten in place). A missing file is made.
// False, the old file untouched and no new file left, when it is read-only or
// a step fails.
bool ReplaceWholeFile(const std::wstring& path, std::string_view bytes);

}  // namespace vantrel
