#include "config/config_file_text.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "config/profile.h"

namespace vantrel {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr char16_t kReplacement = u'\xFFFD';

std::string_view AsChars(std::u8string_view text) {
  return {reinterpret_cast<const char*>(text.data()), text.size()};
}

// The section names as another program saves them in UTF-8.
constexpr std::u8string_view kUtf8SectionNames[] = {u8"配置项", u8"显示区域", u8"自动化"};

unsigned Byte(std::string_view bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

// Decodes one UTF-8 sequence at `i`: its code point and length, or length 0
// when the bytes there are no valid sequence (overlong forms, surrogates and
// values beyond U+10FFFF are not).
struct Decoded {
  char32_t code_point = 0;
  std::size_t length = 0;
};

Decoded DecodeUtf8(std::string_view bytes, std::size_t i) {
  const unsigned lead = Byte(bytes, i);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return {};
  }
  if (i + length > bytes.size()) return {};
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned next = Byte(bytes, i + k);
    if ((next & 0xC0) != 0x80) return {};
    value = (value << 6) | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return {value, length};
}

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Decoded decoded = DecodeUtf8(bytes, i);
    if (decoded.length == 0) return false;
    i += decoded.length;
  }
  return true;
}

void AppendUtf16(std::u16string& out, char32_t code_point) {
  if (code_point < 0x10000) {
    out.push_back(static_cast<char16_t>(code_point));
  } else {
    code_point -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
  }
}

// Each byte of an invalid sequence reads as one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Decoded decoded = DecodeUtf8(bytes, i);
    if (decoded.length == 0) {
      out.push_back(kReplacement);
      ++i;
    } else {
      AppendUtf16(out, decoded.code_point);
      i += decoded.length;
    }
  }
  return out;
}

// A lone surrogate is written as U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// A trailing odd byte reads as U+FFFD.
std::u16string Utf16LeToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size() / 2 + 1);
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<char16_t>(Byte(bytes, i) | (Byte(bytes, i + 1) << 8)));
  }
  if (i < bytes.size()) out.push_back(kReplacement);
  return out;
}

std::string Utf16ToUtf16Le(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// The bytes of a file in UTF-8 or UTF-16LE, taken apart into lines in its own
// encoding, beside the GBK copy the profile engine reads.
class GbkView {
 public:
  GbkView(std::string_view bytes, ConfigEncoding encoding, const GbkConverter& gbk)
      : bytes_(bytes), wide_(encoding == ConfigEncoding::kUtf16Le) {
    const std::size_t unit = wide_ ? 2 : 1;
    std::size_t begin = encoding == ConfigEncoding::kUtf8 ? 0
                        : wide_                           ? kUtf16LeMark.size()
                                                          : kUtf8Mark.size();
    while (begin < bytes.size()) {
      Line line;
      line.file_begin = begin;
      line.text_begin = text_.size();
      // CR, LF and "=" are single units in both encodings, and no other
      // character's units contain them.
      std::size_t end = begin;
      for (; end + unit <= bytes.size(); end += unit) {
        const unsigned value = UnitAt(end);
        if (value == '\r' || value == '\n') break;
        if (value == '=' && line.file_equals == kNone) line.file_equals = end;
      }
      if (end + unit > bytes.size()) end = bytes.size();  // a trailing odd byte is text
      line.file_end = end;
      const std::string_view raw = bytes.substr(begin, end - begin);
      const std::string text = gbk.ToGbk(wide_ ? Utf16LeToUtf16(raw) : Utf8ToUtf16(raw));
      const std::size_t equals = text.find('=');
      if (line.file_equals != kNone && equals != std::string::npos) {
        line.text_equals = line.text_begin + equals;
      } else {
        line.file_equals = kNone;
      }
      text_.append(text);
      line.text_end = text_.size();

      std::size_t next = end;
      if (next < bytes.size()) {
        const unsigned value = UnitAt(next);
        next += unit;
        text_.push_back(static_cast<char>(value));
        if (value == '\r' && next + unit <= bytes.size() && UnitAt(next) == '\n') {
          next += unit;
          text_.push_back('\n');
        }
        if (line_end_.empty()) line_end_ = bytes.substr(end, next - end);
      }
      lines_.push_back(line);
      begin = next;
    }
  }

  const std::string& text() const { return text_; }

  // The bytes a line end takes in the file; CR LF when the file has no line end.
  std::string_view line_end() const {
    if (!line_end_.empty()) return line_end_;
    return wide_ ? std::string_view("\r\0\n\0", 4) : std::string_view("\r\n");
  }

  // The offset in the file of an offset in the GBK copy, for the places a
  // profile edit starts or ends (see ProfileEdit); kNone for any other.
  std::size_t FileOffset(std::size_t text_offset) const {
    for (const Line& line : lines_) {
      if (text_offset == line.text_begin) return line.file_begin;
      if (text_offset == line.text_end) return line.file_end;
      if (line.file_equals != kNone && text_offset == line.text_equals + 1) {
        return line.file_equals + (wide_ ? 2 : 1);
      }
    }
    if (text_offset == text_.size()) return bytes_.size();
    return kNone;
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

 private:
  struct Line {
    std::size_t file_begin = 0;
    std::size_t file_end = 0;
    std::size_t file_equals = kNone;  // the first "=" of the line
    std::size_t text_begin = 0;
    std::size_t text_end = 0;
    std::size_t text_equals = kNone;
  };

  unsigned UnitAt(std::size_t i) const {
    return wide_ ? Byte(bytes_, i) | (Byte(bytes_, i + 1) << 8) : Byte(bytes_, i);
  }

  std::string_view bytes_;
  bool wide_;
  std::vector<Line> lines_;
  std::string text_;
  std::string_view line_end_;
};

// Text the engine adds, in the file's encoding, with the file's line ends.
std::string EncodeAdded(std::string_view added, const GbkView& view, ConfigEncoding encoding,
                        const GbkConverter& gbk) {
  std::string out;
  std::size_t begin = 0;
  while (begin < added.size()) {
    std::size_t end = added.find("\r\n", begin);
    const bool has_end = end != std::string_view::npos;
    if (!has_end) end = added.size();
    const std::u16string text = gbk.ToUtf16(added.substr(begin, end - begin));
    out.append(encoding == ConfigEncoding::kUtf16Le ? Utf16ToUtf16Le(text) : Utf16ToUtf8(text));
    if (has_end) out.append(view.line_end());
    begin = has_end ? end + 2 : end;
  }
  return out;
}

}  // namespace

ConfigEncoding DetectConfigEncoding(std::string_view bytes) {
  if (bytes.starts_with(kUtf16LeMark)) return ConfigEncoding::kUtf16Le;
  if (bytes.starts_with(kUtf8Mark)) return ConfigEncoding::kUtf8WithMark;
  bool named = false;
  for (const std::u8string_view name : kUtf8SectionNames) {
    named = named || bytes.find(AsChars(name)) != std::string_view::npos;
  }
  return named && IsValidUtf8(bytes) ? ConfigEncoding::kUtf8 : ConfigEncoding::kGbk;
}

std::string ConfigTextAsGbk(std::string_view bytes, const GbkConverter& gbk) {
  const ConfigEncoding encoding = DetectConfigEncoding(bytes);
  if (encoding == ConfigEncoding::kGbk) return std::string(bytes);
  return GbkView(bytes, encoding, gbk).text();
}

std::optional<std::string> ApplyConfigWrites(std::string_view bytes,
                                             std::span<const ProfileWrite> writes,
                                             const GbkConverter& gbk) {
  std::string file(bytes);
  const ConfigEncoding encoding = DetectConfigEncoding(bytes);
  if (encoding == ConfigEncoding::kGbk) {
    for (const ProfileWrite& write : writes) {
      file = WriteProfileValue(file, write.section, write.key, write.value);
    }
    return file;
  }
  if (encoding == ConfigEncoding::kUtf16Le && file.size() % 2 != 0) return std::nullopt;

  for (const ProfileWrite& write : writes) {
    const GbkView view(file, encoding, gbk);
    const ProfileEdit edit = PlanProfileWrite(view.text(), write.section, write.key, write.value);
    const std::size_t begin = view.FileOffset(edit.offset);
    const std::size_t end = view.FileOffset(edit.offset + edit.erased);
    if (begin == GbkView::kNone || end == GbkView::kNone || end < begin) return std::nullopt;
    std::string updated;
    updated.reserve(file.size() + 3 * edit.inserted.size());
    updated.append(file, 0, begin);
    updated.append(EncodeAdded(edit.inserted, view, encoding, gbk));
    updated.append(file, end);
    file = std::move(updated);
  }
  return file;
}

}  // namespace vantrel
