#pragma once
// The rundown: the day's programmes, each at a time of day, for a length, on
// some days, kept in 节目单.csv beside config.ini. Which programme the rows
// count to or through follows from the rundown and the time alone, so a
// restart shows the same rows.
//
// Portable. Names are UTF-8; the reasons given for a line that cannot be used
// are the program's own texts (GBK, like every text it shows).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clock/date_time.h"
#include "clock/zone_rules.h"

namespace vantrel::rundown {

// When an item runs.
struct Days {
  enum class Kind { Every, Weekdays, Date };
  Kind kind = Kind::Every;
  // Weekdays: bit 0 Monday .. bit 6 Sunday; never 0 for Kind::Weekdays.
  std::uint8_t weekdays = 0;
  // Date: that day alone.
  int year = 0, month = 0, day = 0;
  friend bool operator==(const Days&, const Days&) = default;
};

struct Item {
  std::int32_t startSecond = 0;    // time of day, 0 .. 86399
  std::int32_t lengthSeconds = 0;  // > 0 once checked
  std::string name;                // UTF-8, may be empty
  Days days;
  friend bool operator==(const Item&, const Item&) = default;
};

struct Rundown {
  std::vector<Item> items;  // in the order of the file
  friend bool operator==(const Rundown&, const Rundown&) = default;
};

// A line that cannot be used: its number in the file (the header is line 1, so
// items[i] of a checked rundown is line i + 2) and why, e.g. "开始时间无法识别".
struct LineProblem {
  int line = 0;
  std::string reason;  // GBK
  friend bool operator==(const LineProblem&, const LineProblem&) = default;
};

// The four fields as a spreadsheet cell holds them (UTF-8); spaces around each are dropped:
//   start   "H:MM:SS" or "H:MM" (0:00 .. 23:59:59);
//   length  "H:MM:SS" (the hours may exceed 23, up to kMaxLengthSeconds) or whole minutes "90";
//   days    "" every day; weekdays "一二三四五", "六日" (天 for Sunday too), "1-5", "6,7",
//           "1,3-5" (1 Monday .. 7 Sunday); a date "2026-12-24" (also "2026/12/24").
// The item, or the reason it cannot be read (a length of zero, a date that does not exist),
// e.g. "开始时间无法识别：25:00"; the field is quoted in the reason when it is plain ASCII.
struct ItemOrProblem {
  std::optional<Item> item;
  std::string reason;  // GBK, when there is no item
};
// The longest programme: 99:59:59.
inline constexpr std::int32_t kMaxLengthSeconds = 99 * 3600 + 59 * 60 + 59;
ItemOrProblem ParseItem(std::string_view start, std::string_view length, std::string_view name,
                        std::string_view days);

// The fields as written for a new or changed item: "12:00:00", "0:29:30", "一二三四五" / "六日" /
// "" / "2026-12-24" (UTF-8).
std::string StartText(const Item& item);
std::string LengthText(const Item& item);
std::string DaysText(const Days& days);

// The reason `item` cannot be used (a start out of the day, a length of zero or over
// kMaxLengthSeconds, no weekday, a date that does not exist), "" when it can.
std::string CheckItem(const Item& item);

// Every item checked as "保存" checks it; the first problem (items[i] is line i + 2), none when
// all is well.
std::optional<LineProblem> CheckRundown(const Rundown& rundown);

// Items that overlap another on some day (the later start takes over when it
// comes): the line numbers (i + 2) of the earlier item of each pair, for the page's warning,
// ascending, each once. Of two items starting at the same moment the earlier line counts as the
// earlier one (the later line is skipped that day). Every, weekday and dated items are compared,
// across midnight too; the local clock is taken without daylight-saving changes.
std::vector<int> OverlappingLines(const Rundown& rundown);

// ---------------------------------------------------------------------------
// The file.

enum class CsvEncoding { kGbk, kUtf8, kUtf8WithMark };

// Between GBK bytes and UTF-8: the system's code page 936 on Windows.
class TextCodec {
 public:
  virtual ~TextCodec() = default;
  virtual std::string GbkToUtf8(std::string_view gbk) const = 0;
  // A character GBK lacks becomes "?".
  virtual std::string Utf8ToGbk(std::string_view utf8) const = 0;
};

// What a write keeps of the file it replaces: its encoding, its line end, its
// header and the bytes of every line, so that what did not change is written
// back byte for byte.
struct CsvLayout {
  CsvEncoding encoding = CsvEncoding::kGbk;  // a new file: GBK, as config.ini
  std::string lineEnd = "\r\n";              // the file's first line end
  bool finalLineEnd = true;                  // the last line ends with a line end
  // Raw bytes of the header row, without its line end. A new file (hasHeader with an empty
  // header) gets 开始,时长,节目名称,日期 in the layout's encoding; a file read without a
  // header row has hasHeader false.
  std::string header;
  bool hasHeader = true;
  std::string headerEnd;  // the header's own line end ("" = lineEnd)
  // Blank lines before the header (or the first line), raw with their line ends.
  std::string leading;
  // Each line after the header: its raw bytes (without its line end; a quoted field may hold
  // line ends) and the item read from it; lines that could not be read and blank lines are kept
  // too, with no item.
  struct Line {
    std::string raw;
    std::optional<Item> item;
    std::string end;     // its own line end; "" = lineEnd (or none, when it was the last)
    bool blank = false;  // only empty cells: dropped once the item before it is gone
  };
  std::vector<Line> lines;
};

struct CsvRead {
  Rundown rundown;              // the lines that could be read, in order
  std::vector<int> itemLines;   // the file line of each item
  std::vector<LineProblem> problems;  // the lines that could not
  CsvLayout layout;
};
// GBK, or UTF-8 with or without the mark (the mark EF BB BF: UTF-8; no mark: valid UTF-8 with a
// character beyond ASCII is UTF-8, anything else GBK); CRLF, LF (or CR); quoted fields as CSV
// quotes them ("" for a quote, commas and line ends inside quotes); spaces around a field are
// dropped; cells after the fourth are ignored, missing ones are empty. Blank lines (also ",,,")
// are skipped. A header row is recognised by its first cell not being shaped like a time (digits
// and colons). Names and days are converted to UTF-8 (GBK through `codec`; bytes of a marked file
// that are not UTF-8 become U+FFFD). Every line that cannot be used is a problem with its line in
// the file (physical lines: a quoted field over two lines counts two; the mark is no line), e.g.
// "开始时间无法识别：25:00", "引号不成对" for a quote left open to the end of the file.
CsvRead ReadRundownCsv(std::string_view bytes, const TextCodec& codec);

// The bytes of `rundown` written in `previous`'s form: the header and every item
// equal to one of `previous`'s lines keep their bytes (and their line ends), new and changed
// items are formatted (StartText, LengthText, the name, DaysText; quoted where they hold a comma,
// a quote, CR or LF; in the layout's encoding, with its line end). A changed item whose place in
// the list still had an unused line takes that line's place. A line that could not be read (or a
// blank one) stays after the item line it followed; when that line is gone, lines that could not
// be read go to the end and blank ones are dropped. Writing a read file's own rundown gives the
// file back byte for byte.
std::string WriteRundownCsv(const Rundown& rundown, const CsvLayout& previous,
                            const TextCodec& codec);

// ---------------------------------------------------------------------------
// Which programme is on.

// Local time minus UTC, in seconds, at a UTC instant.
class LocalZone {
 public:
  virtual ~LocalZone() = default;
  virtual std::int32_t OffsetAt(std::int64_t unixSeconds) const = 0;
};

// The zone's rules as the system gives them (ZoneYears), e.g. on Windows.
class ZoneYearsLocalZone final : public LocalZone {
 public:
  explicit ZoneYearsLocalZone(ZoneYears years) : years_(std::move(years)) {}
  std::int32_t OffsetAt(std::int64_t unixSeconds) const override;

 private:
  ZoneYears years_;
};

// A zone without daylight saving: local = UTC + offsetSeconds.
class FixedOffsetZone final : public LocalZone {
 public:
  explicit FixedOffsetZone(std::int32_t offsetSeconds) : offset_(offsetSeconds) {}
  std::int32_t OffsetAt(std::int64_t) const override { return offset_; }

 private:
  std::int32_t offset_;
};

// The instant a local wall-clock time names. A time the clocks skip that day
// gives the first instant after the gap; a time that occurs twice, the first.
std::int64_t LocalToUnix(const CivilTime& local, const LocalZone& zone);

// One run of an item on one day.
struct Occurrence {
  std::size_t item = 0;       // index into Rundown::items
  std::int64_t startUnix = 0;
  // start + length, cut short by the next occurrence's start when that comes first.
  std::int64_t endUnix = 0;
  CivilTime day;  // the local day it starts on (hour, minute, second: the item's start)
  friend bool operator==(const Occurrence&, const Occurrence&) = default;
};

struct Target {
  // What the rows count to or through: the occurrence that has started most
  // recently (at or before now) while now is within its end plus the wait;
  // otherwise the next occurrence to start. None for an empty rundown or one
  // whose dated items are all past.
  std::optional<Occurrence> shown;
  // The occurrence after `shown`.
  std::optional<Occurrence> next;
  bool onAir = false;  // shown has started and not ended at now
  // The first instant at which FindTarget can answer differently for the same
  // rundown and wait, unless the clock is stepped; INT64_MAX when never.
  std::int64_t validUntil = INT64_MAX;
};

// The occurrences of every and weekday items on each local day from yesterday (further back by
// the longest length and the wait) to 8 days ahead (further when needed to find shown and next),
// and of dated items on their date; an item past midnight belongs to the day it starts on. Of
// occurrences starting at the same instant the earlier line's is kept, the other skipped.
// `waitSeconds` counts up to a week. `skipThrough`: occurrences starting at or before it are
// passed over (the next-item key moves the rows past the shown one: pass shown->startUnix).
Target FindTarget(const Rundown& rundown, std::int64_t nowUnix, std::int64_t waitSeconds,
                  const LocalZone& zone, std::int64_t skipThrough = INT64_MIN);

// The line under the clock's rows that names the programme (UTF-8): while `target.shown` is on
// air, its item's name; before it starts, it as the next one; once it has ended (in its wait),
// `target.next`. The next one reads "下一节目 20:00 新闻": its local start as HH:MM, then its
// name (without the name when it has none). Empty when there is nothing to name.
std::string NameLineText(const Rundown& rundown, const Target& target, std::int64_t nowUnix,
                         const LocalZone& zone);

}  // namespace vantrel::rundown
