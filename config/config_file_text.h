#pragma once
// config.ini in the encodings an operator's editor saves it in. Notepad writes
// UTF-8, with or without a byte-order mark, and as "Unicode" UTF-16LE with a
// mark; older tools write GBK. The profile engine (profile.h) works on GBK
// bytes, so a UTF-8 or UTF-16 file is read through a GBK copy made line for
// line, and a write is made in the file's own encoding on the one spot it
// changes: the mark, the line ends and every other byte stay as they were,
// characters that GBK lacks included.
//
// Portable: the conversion between GBK and UTF-16 is the caller's, the system's
// code page 936 on Windows.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/settings.h"

namespace vantrel {

enum class ConfigEncoding {
  kGbk,
  kUtf8,          // no mark
  kUtf8WithMark,  // EF BB BF
  kUtf16Le,       // FF FE
};

// UTF-16LE when the file starts with FF FE; UTF-8 when it starts with EF BB
// BF, or when it is valid UTF-8 throughout and holds "配置项", "显示区域" or
// "自动化" in UTF-8; GBK otherwise, an empty file included.
ConfigEncoding DetectConfigEncoding(std::string_view bytes);

// Between GBK bytes and UTF-16.
class GbkConverter {
 public:
  virtual ~GbkConverter() = default;
  virtual std::u16string ToUtf16(std::string_view gbk) const = 0;
  // A character that GBK lacks becomes "?".
  virtual std::string ToGbk(std::u16string_view text) const = 0;
};

// The file's text as the profile engine reads it: GBK bytes, without the mark,
// with the same lines and line ends. A GBK file is returned as it is.
std::string ConfigTextAsGbk(std::string_view bytes, const GbkConverter& gbk);

// The file's bytes after the writes, made in order, in the file's encoding.
// A GBK file changes exactly as WriteProfileValue changes it. In a UTF-8 or
// UTF-16 file the lines a write adds end like the file's first line (CR LF
// when it has none). Empty when the file cannot be written without damage: a
// UTF-16 file of an odd number of bytes.
std::optional<std::string> ApplyConfigWrites(std::string_view bytes,
                                             std::span<const ProfileWrite> writes,
                                             const GbkConverter& gbk);

}  // namespace vantrel
