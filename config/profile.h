#pragma once
// Profile (INI) files read and written one value at a time, the way
// GetPrivateProfileStringA and WritePrivateProfileStringA treat them, as pure
// functions on the file's bytes.
//
// Reading:
// - a section header is a line whose first non-blank character is "["; its
//   name runs to the first "]" or to the end of the line, and anything after
//   the "]" is ignored;
// - within a section, a line whose first non-blank character is ";" is a
//   comment, a line with an "=" is a key, any other line is ignored; lines
//   before the first header belong to no section;
// - section and key names match without regard to the case of ASCII letters;
//   blanks (space, tab) around names and values do not count; one outer pair
//   of matching quotes (' or ") is removed from a value;
// - the first of duplicate sections, and the first of duplicate keys within
//   it, wins;
// - lines end with CR LF, LF or CR.
//
// Names and values are GBK bytes and are never re-encoded. A double-byte
// character (lead byte 0x81..0xFE, trail byte 0x40..0xFE) is one unit: its
// trail byte is never taken for an ASCII letter or a "]".
//
// Writing changes only the bytes it must: a new value replaces everything
// after the "=" of its key's line, whose key text and line end stay; a new key
// goes after the last non-blank line of its section (a comment counts), so
// the blank lines that part the section from the next one stay after it; a
// new section goes at the end of the file. Lines the write adds end with
// CR LF. A value is written as it stands: a line break in it would split the
// line.

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

// What one write changes: `erased` bytes at `offset` give way to `inserted`.
// The offset is always the start of a line, the end of a line's text, the
// point just past the first "=" of a key's line, or the end of the file, and
// the erased bytes never run past the end of that line's text.
struct ProfileEdit {
  std::size_t offset = 0;
  std::size_t erased = 0;
  std::string inserted;
};

// The value of `key` in `section`; empty text when the section or key is
// missing. A NUL byte in the value ends it, as it ends the C API's result.
std::string ReadProfileValue(std::string_view file, std::string_view section, std::string_view key);

// The file's bytes after setting `key` in `section` to `value` (written as it
// stands, without quotes). Blanks around `section` and `key` are not written.
std::string WriteProfileValue(std::string_view file, std::string_view section, std::string_view key,
                              std::string_view value);

// The edit that WriteProfileValue makes, for a caller that applies it to
// other bytes than those it was planned on (a file kept in another encoding).
ProfileEdit PlanProfileWrite(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view value);

}  // namespace vantrel
