// 节目单.csv: reading it in the encodings a spreadsheet saves, and writing it back so that what
// did not change keeps its bytes.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rundown/rundown.h"

namespace vantrel::rundown {
namespace {

constexpr std::string_view kMark = "\xEF\xBB\xBF";

// The length of the valid UTF-8 sequence at the start of `text`, 0 when there is none.
std::size_t Utf8Sequence(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// Valid UTF-8 with at least one character beyond ASCII.
bool LooksUtf8(std::string_view text) {
  bool wide = false;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = Utf8Sequence(text.substr(i));
    if (length == 0) return false;
    wide = true;
    i += length;
  }
  return wide;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Bytes that are not UTF-8 become U+FFFD (a file with the mark may still hold some).
std::string CleanUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8Sequence(text.substr(i));
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

// One record of the file: one line, or more when a quoted field holds line ends.
struct Record {
  std::string_view raw;  // without its line end
  std::string_view end;  // "\r\n", "\n", "\r" or "" at the end of the file
  std::vector<std::string> cells;  // as the file's bytes, quotes undone, spaces outside them gone
  int firstLine = 0;
  int lineCount = 0;  // physical lines it spans
  bool unclosedQuote = false;
  bool blank = false;  // every cell empty
};

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The line end at `p` (text[p] is CR or LF).
std::size_t LineEndLength(std::string_view text, std::size_t p) {
  return text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n' ? 2 : 1;
}

// Reads the record starting at `p`; `p` moves past its line end.
Record ReadRecord(std::string_view text, std::size_t& p, int firstLine) {
  Record record;
  record.firstLine = firstLine;
  record.lineCount = 1;
  const std::size_t begin = p;
  const std::size_t n = text.size();
  for (;;) {
    // One cell.
    std::string cell;
    while (p < n && (text[p] == ' ' || text[p] == '\t')) ++p;
    if (p < n && text[p] == '"') {
      ++p;
      for (;;) {
        if (p >= n) {
          record.unclosedQuote = true;
          break;
        }
        const char c = text[p];
        if (c == '"') {
          if (p + 1 < n && text[p + 1] == '"') {
            cell += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        if (IsLineEnd(c)) {
          const std::size_t length = LineEndLength(text, p);
          cell.append(text.substr(p, length));
          p += length;
          ++record.lineCount;
          continue;
        }
        cell += c;
        ++p;
      }
    }
    // Unquoted text, or whatever follows the closing quote.
    const std::size_t rest = p;
    while (p < n && text[p] != ',' && !IsLineEnd(text[p])) ++p;
    std::string_view tail = text.substr(rest, p - rest);
    while (!tail.empty() && (tail.back() == ' ' || tail.back() == '\t')) tail.remove_suffix(1);
    cell.append(tail);
    record.cells.push_back(std::move(cell));
    if (p < n && text[p] == ',') {
      ++p;
      continue;
    }
    break;
  }
  record.raw = text.substr(begin, p - begin);
  if (p < n) {
    const std::size_t length = LineEndLength(text, p);
    record.end = text.substr(p, length);
    p += length;
  }
  record.blank = !record.unclosedQuote &&
                 std::all_of(record.cells.begin(), record.cells.end(),
                             [](const std::string& cell) { return cell.empty(); });
  return record;
}

// A first cell shaped like a time of day (digits and colons): an item, not the header.
// Whether a line's bytes open a quote they do not close (it ran to the end of the file).
bool OpensQuote(std::string_view raw) {
  std::size_t p = 0;
  return ReadRecord(raw, p, 1).unclosedQuote;
}

bool LooksLikeTime(std::string_view cell) {
  while (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t')) cell.remove_prefix(1);
  while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t')) cell.remove_suffix(1);
  if (cell.empty() || cell.find(':') == std::string_view::npos) return false;
  return std::all_of(cell.begin(), cell.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == ':'; });
}

std::string Decode(const std::string& cell, CsvEncoding encoding, const TextCodec& codec) {
  if (IsAscii(cell)) return cell;
  if (encoding == CsvEncoding::kGbk) return codec.GbkToUtf8(cell);
  return CleanUtf8(cell);
}

std::string Encode(std::string_view utf8, CsvEncoding encoding, const TextCodec& codec) {
  if (encoding != CsvEncoding::kGbk || IsAscii(utf8)) return std::string(utf8);
  return codec.Utf8ToGbk(utf8);
}

std::string Quoted(std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string ItemKey(const Item& item) {
  std::string key;
  key.reserve(item.name.size() + 32);
  key += std::to_string(item.startSecond) + ',' + std::to_string(item.lengthSeconds) + ',' +
         std::to_string(static_cast<int>(item.days.kind)) + ',' +
         std::to_string(item.days.weekdays) + ',' + std::to_string(item.days.year) + ',' +
         std::to_string(item.days.month) + ',' + std::to_string(item.days.day) + ',';
  key += item.name;
  return key;
}

}  // namespace

CsvRead ReadRundownCsv(std::string_view bytes, const TextCodec& codec) {
  CsvRead read;
  CsvLayout& layout = read.layout;
  std::string_view text = bytes;
  if (text.starts_with(kMark)) {
    layout.encoding = CsvEncoding::kUtf8WithMark;
    text.remove_prefix(kMark.size());
  } else {
    layout.encoding = LooksUtf8(text) ? CsvEncoding::kUtf8 : CsvEncoding::kGbk;
  }
  layout.lineEnd.clear();
  layout.hasHeader = false;
  layout.finalLineEnd = true;
  const std::size_t lineEstimate = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  layout.lines.reserve(lineEstimate);
  read.rundown.items.reserve(lineEstimate);
  read.itemLines.reserve(lineEstimate);
  bool seenFirst = false;  // the header, or the first item when there is none
  int line = 1;
  std::size_t p = 0;
  while (p < text.size()) {
    Record record = ReadRecord(text, p, line);
    line = record.firstLine + record.lineCount;
    if (layout.lineEnd.empty() && !record.end.empty()) layout.lineEnd = std::string(record.end);
    layout.finalLineEnd = !record.end.empty();
    if (!seenFirst) {
      if (record.blank) {
        layout.leading.append(record.raw);
        layout.leading.append(record.end);
        continue;
      }
      seenFirst = true;
      if (!LooksLikeTime(record.cells[0])) {
        layout.hasHeader = true;
        layout.header = std::string(record.raw);
        layout.headerEnd = std::string(record.end);
        continue;
      }
    }
    CsvLayout::Line kept{std::string(record.raw), std::nullopt, std::string(record.end),
                         record.blank};
    if (!record.blank) {
      if (record.unclosedQuote) {
        read.problems.push_back({record.firstLine, "引号不成对"});
      } else {
        std::string fields[4];
        for (std::size_t i = 0; i < 4 && i < record.cells.size(); ++i) {
          fields[i] = Decode(record.cells[i], layout.encoding, codec);
        }
        ItemOrProblem parsed = ParseItem(fields[0], fields[1], fields[2], fields[3]);
        if (parsed.item) {
          kept.item = parsed.item;
          read.rundown.items.push_back(std::move(*parsed.item));
          read.itemLines.push_back(record.firstLine);
        } else {
          read.problems.push_back({record.firstLine, std::move(parsed.reason)});
        }
      }
    }
    layout.lines.push_back(std::move(kept));
  }
  if (!seenFirst) layout.hasHeader = true;  // nothing but blank lines: a header once items come
  if (layout.lineEnd.empty()) layout.lineEnd = "\r\n";
  return read;
}

std::string WriteRundownCsv(const Rundown& rundown, const CsvLayout& previous,
                            const TextCodec& codec) {
  struct Out {
    std::string_view raw;
    std::string_view end;
  };
  std::vector<Out> records;
  std::deque<std::string> made;  // the bytes of formatted lines, kept for `records`
  records.reserve(rundown.items.size() + previous.lines.size() + 1);

  // The lines without an item that follow each item line (index -1: those before the first).
  const std::size_t count = previous.lines.size();
  std::vector<bool> emitted(count, false);
  // A line that opens a quote without closing it ran to the end of the file: it stays last.
  std::size_t openQuote = count;
  for (std::size_t j = 0; j < count; ++j) {
    if (!previous.lines[j].item && !previous.lines[j].blank && OpensQuote(previous.lines[j].raw)) {
      openQuote = j;
    }
  }
  auto followers = [&](std::size_t from) {  // the lines after `from` up to the next item line
    for (std::size_t j = from; j < count && !previous.lines[j].item; ++j) {
      if (j == openQuote) continue;
      records.push_back({previous.lines[j].raw, previous.lines[j].end});
      emitted[j] = true;
    }
  };

  if (previous.hasHeader) {
    // A header that opens a quote would swallow the items after it: a new one then.
    const bool headerSwallows = !previous.header.empty() && (count != 0 || !rundown.items.empty()) &&
                                OpensQuote(previous.header);
    if (!previous.header.empty() && !headerSwallows) {
      records.push_back({previous.header, previous.headerEnd});
    } else if (headerSwallows || !rundown.items.empty() || count != 0) {
      const std::u8string_view header = u8"开始,时长,节目名称,日期";
      made.push_back(Encode({reinterpret_cast<const char*>(header.data()), header.size()},
                            previous.encoding, codec));
      records.push_back({made.back(), {}});
    }
  }
  followers(0);

  // Each item's line in `previous`: an equal item's line, else (a changed item) the line of the
  // item that stood at its place, when that one is not used otherwise.
  const std::size_t none = count;
  std::vector<std::size_t> source(rundown.items.size(), none);
  std::vector<bool> used(count, false);
  std::unordered_map<std::string, std::vector<std::size_t>> unused;  // item → lines, reversed
  std::vector<std::size_t> itemLines;
  for (std::size_t j = 0; j < count; ++j) {
    if (previous.lines[j].item) itemLines.push_back(j);
  }
  for (std::size_t k = itemLines.size(); k-- > 0;) {
    unused[ItemKey(*previous.lines[itemLines[k]].item)].push_back(itemLines[k]);
  }
  for (std::size_t i = 0; i < rundown.items.size(); ++i) {
    auto it = unused.find(ItemKey(rundown.items[i]));
    if (it == unused.end() || it->second.empty()) continue;
    source[i] = it->second.back();
    used[source[i]] = true;
    it->second.pop_back();
  }
  std::vector<bool> replaces(rundown.items.size(), false);  // formatted, in a changed line's place
  for (std::size_t i = 0; i < rundown.items.size() && i < itemLines.size(); ++i) {
    if (source[i] == none && !used[itemLines[i]]) {
      source[i] = itemLines[i];
      used[itemLines[i]] = true;
      replaces[i] = true;
    }
  }
  for (std::size_t i = 0; i < rundown.items.size(); ++i) {
    const Item& item = rundown.items[i];
    if (source[i] != none && !replaces[i]) {
      const std::size_t j = source[i];
      records.push_back({previous.lines[j].raw, previous.lines[j].end});
      emitted[j] = true;
      followers(j + 1);
      continue;
    }
    std::string line = StartText(item) + ',' + LengthText(item) + ',' +
                       Quoted(Encode(item.name, previous.encoding, codec)) + ',' +
                       Encode(DaysText(item.days), previous.encoding, codec);
    made.push_back(std::move(line));
    records.push_back({made.back(), {}});
    if (replaces[i]) followers(source[i] + 1);
  }
  // Lines that could not be read whose item is gone: at the end.
  for (std::size_t j = 0; j < count; ++j) {
    if (!emitted[j] && !previous.lines[j].item && !previous.lines[j].blank && j != openQuote) {
      records.push_back({previous.lines[j].raw, previous.lines[j].end});
    }
  }
  if (openQuote != count) records.push_back({previous.lines[openQuote].raw, previous.lines[openQuote].end});

  std::string out;
  std::size_t size = previous.leading.size() + 8;
  for (const Out& record : records) size += record.raw.size() + 2;
  out.reserve(size);
  if (previous.encoding == CsvEncoding::kUtf8WithMark) out += kMark;
  out += previous.leading;
  if (!records.empty() && !previous.leading.empty() && !IsLineEnd(previous.leading.back())) {
    out += previous.lineEnd;
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    out += records[i].raw;
    const bool last = i + 1 == records.size();
    if (last && !previous.finalLineEnd) break;
    out += records[i].end.empty() ? std::string_view(previous.lineEnd) : records[i].end;
  }
  return out;
}

}  // namespace vantrel::rundown
