#include "settings/typed_fields.h"

#include <algorithm>
#include <vector>

#include "clock/date_time.h"

namespace vantrel {
namespace {

// GBK: a byte from 0x81 to 0xFE leads a two-byte character; anything else is
// a character of its own.
bool LeadsTwoBytes(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// `text` cut into its characters, each one or two bytes.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> characters;
  for (size_t i = 0; i < text.size();) {
    const size_t length =
        LeadsTwoBytes(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    characters.push_back(text.substr(i, length));
    i += length;
  }
  return characters;
}

bool IsSpace(std::string_view character) {
  return character == " " || character == "\t" || character == "\xA1\xA1";
}

// The ASCII form of a full-width digit or sign; the character itself otherwise.
std::string_view Plain(std::string_view character) {
  static constexpr std::string_view kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  if (character.size() != 2 || character[0] != '\xA3') return character;
  const auto trail = static_cast<unsigned char>(character[1]);
  if (trail >= 0xB0 && trail <= 0xB9) return kDigits[trail - 0xB0];
  if (trail == 0xAB) return "+";
  if (trail == 0xAD) return "-";
  return character;
}

struct FieldRule {
  ScheduleField field;
  int highest;
  const char* message;
};

constexpr FieldRule kRules[] = {
    {ScheduleField::StartHour, 23, "开播时间的小时无法识别：请输入0到23之间的数字。"},
    {ScheduleField::StartMinute, 59, "开播时间的分钟无法识别：请输入0到59之间的数字。"},
    {ScheduleField::StartSecond, 59, "开播时间的秒无法识别：请输入0到59之间的数字。"},
    {ScheduleField::ProgrammeMinutes, kMaxProgrammeMinutes,
     "节目时长无法识别：请输入0到10080之间的整数分钟数。"},
    {ScheduleField::ResetWait, kMaxResetWaitSeconds,
     "自动重置等待时间无法识别：请输入0到86400之间的整数秒数。"},
};
static_assert(kMaxProgrammeMinutes == 10080 && kMaxResetWaitSeconds == 86400,
              "the messages name the bounds");

constexpr FieldRule kOffsetRules[] = {
    {ScheduleField::OffsetLeft, kHighestOffset,
     "手动偏移的左边无法识别：请输入-32768到32767之间的整数。"},
    {ScheduleField::OffsetTop, kHighestOffset,
     "手动偏移的顶边无法识别：请输入-32768到32767之间的整数。"},
};
static_assert(kLowestOffset == -32768 && kHighestOffset == 32767, "the messages name the bounds");

}  // namespace

std::string NormaliseNumberText(std::string_view text) {
  const std::vector<std::string_view> characters = Characters(text);
  size_t first = 0;
  size_t end = characters.size();
  while (first < end && IsSpace(characters[first])) ++first;
  while (end > first && IsSpace(characters[end - 1])) --end;
  std::string plain;
  for (size_t i = first; i < end; ++i) plain += Plain(characters[i]);
  return plain;
}

std::optional<int> ReadWholeNumber(std::string_view text, int highest) {
  const std::string plain = NormaliseNumberText(text);
  if (plain.empty()) return std::nullopt;
  long long value = 0;
  for (const char c : plain) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > highest) return std::nullopt;
  }
  return static_cast<int>(value);
}

std::optional<int> ReadOffset(std::string_view text) {
  const std::string plain = NormaliseNumberText(text);
  const bool negative = !plain.empty() && plain.front() == '-';
  const std::string_view digits = std::string_view(plain).substr(negative ? 1 : 0);
  if (digits.empty()) return std::nullopt;
  // The magnitude may reach one past the highest only below zero.
  const long long highest = negative ? -static_cast<long long>(kLowestOffset) : kHighestOffset;
  long long value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > highest) return std::nullopt;
  }
  return static_cast<int>(negative ? -value : value);
}

std::optional<FieldProblem> CheckScheduleFields(const ScheduleTexts& texts) {
  const std::string* const typed[] = {&texts.start.hour, &texts.start.minute, &texts.start.second,
                                      &texts.programmeMinutes, &texts.resetWait};
  static_assert(std::size(typed) == std::size(kRules));
  int values[std::size(kRules)] = {};
  for (size_t i = 0; i < std::size(kRules); ++i) {
    // A wait left empty reads as 0; it matters only to the automatic move.
    if (kRules[i].field == ScheduleField::ResetWait && !texts.autoReset &&
        NormaliseNumberText(*typed[i]).empty()) {
      continue;
    }
    const std::optional<int> value = ReadWholeNumber(*typed[i], kRules[i].highest);
    if (!value) return FieldProblem{kRules[i].field, kRules[i].message};
    values[i] = *value;
  }
  // The start must read back as the date and time the fields show; the date
  // picker's date is always one, but the text is what the clock goes by.
  const TimeFields plain{NormaliseNumberText(texts.start.hour),
                         NormaliseNumberText(texts.start.minute),
                         NormaliseNumberText(texts.start.second)};
  const DateTime start = ParseDateTime(ComposeStartText(texts.year, texts.month, texts.day, plain));
  if (Year(start) != texts.year || Month(start) != texts.month || Day(start) != texts.day ||
      Hour(start) != values[0] || Minute(start) != values[1] || Second(start) != values[2]) {
    return FieldProblem{ScheduleField::StartHour, "开播时间无法识别：请检查日期和时、分、秒。"};
  }
  return std::nullopt;
}

std::optional<FieldProblem> CheckOffsetFields(std::string_view left, std::string_view top) {
  const std::string_view typed[] = {left, top};
  static_assert(std::size(typed) == std::size(kOffsetRules));
  for (size_t i = 0; i < std::size(kOffsetRules); ++i) {
    if (!ReadOffset(typed[i])) return FieldProblem{kOffsetRules[i].field, kOffsetRules[i].message};
  }
  return std::nullopt;
}

std::vector<ProfileWrite> WithoutKeysLeftEmpty(std::vector<ProfileWrite> writes,
                                               const Settings& before) {
  std::erase_if(writes, [&before](const ProfileWrite& write) {
    if (!write.value.empty()) return false;
    for (const SettingKey& entry : kSettingKeys) {
      if (entry.section == write.section && entry.key == write.key) {
        return (before.*entry.member).empty();
      }
    }
    return false;
  });
  return writes;
}

}  // namespace vantrel
