#include "config/profile.h"

#include <cstddef>

namespace vantrel {
namespace {

constexpr std::string_view kNewLine = "\r\n";
constexpr std::string_view kBlanks = " \t";

bool IsLeadByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x81 && byte <= 0xFE;
}

bool IsTrailByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x40 && byte <= 0xFE;
}

// 2 for a double-byte character starting at `i`, else 1.
std::size_t CharLength(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && IsLeadByte(text[i]) && IsTrailByte(text[i + 1]) ? 2 : 1;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only single-byte characters fold: the trail byte of 0x81 0x41 is no "A".
bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t length = CharLength(a, i);
    if (length == 2) {
      if (a.compare(i, 2, b, i, 2) != 0) return false;
    } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
      return false;
    }
    i += length;
  }
  return true;
}

// Neither blank is ever a trail byte, so trimming cannot split a character.
std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Offsets into the file of one line.
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;   // end of the text, where the line end starts
  std::size_t next = 0;  // start of the next line
};

// CR and LF are never trail bytes, so a line can be cut without decoding.
Line LineAt(std::string_view file, std::size_t begin) {
  const std::size_t end = file.find_first_of(kNewLine, begin);
  if (end == std::string_view::npos) return {begin, file.size(), file.size()};
  std::size_t next = end + 1;
  if (file[end] == '\r' && next < file.size() && file[next] == '\n') ++next;
  return {begin, end, next};
}

enum class LineKind { kBlank, kComment, kSection, kKey, kOther };

struct ParsedLine {
  explicit ParsedLine(LineKind kind, std::string_view name = {}, std::size_t value_begin = 0)
      : kind(kind), name(name), value_begin(value_begin) {}
  LineKind kind;
  std::string_view name;    // of a section or key, blanks trimmed
  std::size_t value_begin;  // file offset just past a key's "="
};

ParsedLine ParseLine(std::string_view file, const Line& line) {
  const std::string_view text = file.substr(line.begin, line.end - line.begin);
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return ParsedLine(LineKind::kBlank);
  if (text[first] == ';') return ParsedLine(LineKind::kComment);
  if (text[first] == '[') {
    std::size_t close = first + 1;
    while (close < text.size() && text[close] != ']') close += CharLength(text, close);
    return ParsedLine(LineKind::kSection, TrimBlanks(text.substr(first + 1, close - first - 1)));
  }
  // "=" is never a trail byte either.
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return ParsedLine(LineKind::kOther);
  return ParsedLine(LineKind::kKey, TrimBlanks(text.substr(0, equals)), line.begin + equals + 1);
}

struct Location {
  bool section_found = false;
  bool key_found = false;
  // The key's line when found; otherwise the last non-blank line of the
  // section, its header included.
  Line line;
  std::size_t value_begin = 0;
};

// Searches the first section named `section` for its first key named `key`.
Location Locate(std::string_view file, std::string_view section, std::string_view key) {
  Location location;
  bool inside = false;
  for (std::size_t begin = 0; begin < file.size();) {
    const Line line = LineAt(file, begin);
    begin = line.next;
    const ParsedLine parsed = ParseLine(file, line);
    if (parsed.kind == LineKind::kSection) {
      if (inside) break;
      if (NamesEqual(parsed.name, section)) {
        inside = true;
        location.section_found = true;
        location.line = line;
      }
      continue;
    }
    if (!inside || parsed.kind == LineKind::kBlank) continue;
    location.line = line;
    if (parsed.kind == LineKind::kKey && NamesEqual(parsed.name, key)) {
      location.key_found = true;
      location.value_begin = parsed.value_begin;
      break;
    }
  }
  return location;
}

}  // namespace

std::string ReadProfileValue(std::string_view file, std::string_view section,
                             std::string_view key) {
  const Location location = Locate(file, TrimBlanks(section), TrimBlanks(key));
  if (!location.key_found) return {};
  std::string_view value =
      TrimBlanks(file.substr(location.value_begin, location.line.end - location.value_begin));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value.substr(0, value.find('\0')));
}

ProfileEdit PlanProfileWrite(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view value) {
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  const Location location = Locate(file, section, key);
  ProfileEdit edit;
  if (location.key_found) {
    edit.offset = location.value_begin;
    edit.erased = location.line.end - location.value_begin;
    edit.inserted = value;
    return edit;
  }

  std::string entry;
  entry.append(key).append("=").append(value).append(kNewLine);
  if (location.section_found) {
    const Line& last = location.line;
    edit.offset = last.next;
    if (last.next == last.end) edit.inserted = kNewLine;  // the file's last line had no line end
    edit.inserted.append(entry);
    return edit;
  }

  edit.offset = file.size();
  if (!file.empty() && file.back() != '\n' && file.back() != '\r') edit.inserted = kNewLine;
  edit.inserted.append("[").append(section).append("]").append(kNewLine);
  edit.inserted.append(entry);
  return edit;
}

std::string WriteProfileValue(std::string_view file, std::string_view section, std::string_view key,
                              std::string_view value) {
  const ProfileEdit edit = PlanProfileWrite(file, section, key, value);
  std::string result;
  result.reserve(file.size() + edit.inserted.size());
  result.append(file.substr(0, edit.offset));
  result.append(edit.inserted);
  result.append(file.substr(edit.offset + edit.erased));
  return result;
}

}  // namespace vantrel
