#include "config/config_file_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "config/profile.h"
#include "config/settings.h"

namespace vantrel {
namespace {

// Narrow literals here are GBK; u8 literals are the UTF-8 a file holds.

std::string Convert(std::string_view bytes, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in(bytes);
  std::string out(bytes.size() * 4 + 16, '\0');
  char* in_ptr = in.data();
  std::size_t in_left = in.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  const std::size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (result == static_cast<std::size_t>(-1)) return {};
  out.resize(out.size() - out_left);
  return out;
}

std::string U8(std::u8string_view text) { return {text.begin(), text.end()}; }

// glibc's GBK, character by character so that one it lacks becomes "?".
class IconvGbk : public GbkConverter {
 public:
  std::u16string ToUtf16(std::string_view gbk) const override {
    std::u16string out;
    for (std::size_t i = 0; i < gbk.size();) {
      const std::size_t length =
          static_cast<unsigned char>(gbk[i]) >= 0x81 && i + 1 < gbk.size() ? 2 : 1;
      const std::string wide = Convert(gbk.substr(i, length), "UTF-16LE", "GBK");
      if (wide.size() == 2) {
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(wide[0]) |
                                            static_cast<unsigned char>(wide[1]) << 8));
        i += length;
      } else {
        out.push_back(u'\xFFFD');
        ++i;
      }
    }
    return out;
  }

  std::string ToGbk(std::u16string_view text) const override {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c >= 0xD800 && c <= 0xDFFF) {
        out.push_back('?');
        continue;
      }
      const char le[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
      const std::string gbk = Convert(std::string_view(le, 2), "GBK", "UTF-16LE");
      out.append(gbk.empty() ? "?" : gbk);
    }
    return out;
  }
};

const IconvGbk kGbk;

struct DetectCase {
  const char* name;
  std::string bytes;
  ConfigEncoding expected;
};

TEST(DetectConfigEncodingTest, ByMarkOrSectionName) {
  const DetectCase cases[] = {
      {"Empty", "", ConfigEncoding::kGbk},
      {"Gbk", "[配置项]\r\n节目时长=90\r\n", ConfigEncoding::kGbk},
      {"AsciiOnly", "[a]\r\nk=1\r\n", ConfigEncoding::kGbk},
      {"Utf8Schedule", U8(u8"[配置项]\r\n节目时长=90\r\n"), ConfigEncoding::kUtf8},
      {"Utf8Display", U8(u8"[显示区域]\n左边=0\n"), ConfigEncoding::kUtf8},
      {"Utf8Automation", U8(u8"[自动化]\r\n"), ConfigEncoding::kUtf8},
      {"Utf8WithoutSectionName", U8(u8"[别的]\r\n键=值\r\n"), ConfigEncoding::kGbk},
      {"Utf8NameButInvalidByte", U8(u8"[配置项]\r\n") + "\xC0\xAF\r\n", ConfigEncoding::kGbk},
      {"Utf8NameButSurrogate", U8(u8"[配置项]\r\n") + "\xED\xA0\x80\r\n", ConfigEncoding::kGbk},
      {"Utf8NameButCutShort", U8(u8"[配置项]\r\n") + "\xE4\xB8", ConfigEncoding::kGbk},
      {"Utf8Mark", "\xEF\xBB\xBF[a]\r\n", ConfigEncoding::kUtf8WithMark},
      {"Utf8MarkAlone", "\xEF\xBB\xBF", ConfigEncoding::kUtf8WithMark},
      {"Utf8MarkBeforeGbk", "\xEF\xBB\xBF[配置项]", ConfigEncoding::kUtf8WithMark},
      {"Utf16LeMark", std::string("\xFF\xFE[\0", 4), ConfigEncoding::kUtf16Le},
      {"Utf16LeMarkAlone", "\xFF\xFE", ConfigEncoding::kUtf16Le},
      {"Utf16BeMarkIsGbk", std::string("\xFE\xFF\0[", 4), ConfigEncoding::kGbk},
  };
  for (const DetectCase& c : cases) {
    EXPECT_EQ(DetectConfigEncoding(c.bytes), c.expected) << c.name;
  }
}

// One encoding a file may be saved in: its mark and how UTF-8 text becomes
// its bytes.
struct Encoding {
  const char* name;
  std::string_view mark;
  bool utf16;
};

const Encoding kUtf8NoMark{"Utf8", "", false};
const Encoding kUtf8WithMark{"Utf8WithMark", "\xEF\xBB\xBF", false};
const Encoding kUtf16Le{"Utf16Le", "\xFF\xFE", true};

// The file's bytes for `text` (UTF-8 with "\n" for each line end), each line
// end written as `line_end`.
std::string FileBytes(const Encoding& encoding, std::u8string_view text,
                      std::string_view line_end) {
  std::string utf8;
  for (const char8_t c : text) {
    if (c == u8'\n') {
      utf8.append(line_end);
    } else {
      utf8.push_back(static_cast<char>(c));
    }
  }
  return std::string(encoding.mark) +
         (encoding.utf16 ? Convert(utf8, "UTF-16LE", "UTF-8") : utf8);
}

// A file as Notepad leaves it: characters that GBK lacks (Hangul, an emoji
// beyond the 16-bit range) on lines a save does not touch.
constexpr std::u8string_view kOriginal =
    u8"; 스튜디오 2 🎬 clock\n"
    u8"[配置项]\n"
    u8"开播时间 = 2024/5/1/8/30/0\n"
    u8"备注=한국어 🎬\n"
    u8"\n"
    u8"[显示区域]\n"
    u8"显示器=1\n"
    u8"左边=-1920\n"
    u8"[自定义]\n"
    u8"名字=스튜디오\n";

// After a save: replaced values, a new key at the end of its section and a
// new section at the end of the file, each new line ending like the others.
constexpr std::u8string_view kSaved =
    u8"; 스튜디오 2 🎬 clock\n"
    u8"[配置项]\n"
    u8"开播时间 =2024/5/2/8/30/0\n"
    u8"备注=한국어 🎬\n"
    u8"节目时长=90\n"
    u8"\n"
    u8"[显示区域]\n"
    u8"显示器=2\n"
    u8"左边=0\n"
    u8"[自定义]\n"
    u8"名字=스튜디오\n"
    u8"[自动化]\n"
    u8"自动重置=真\n";

const std::vector<ProfileWrite> kSaveWrites = {
    {"配置项", "开播时间", "2024/5/2/8/30/0"}, {"配置项", "节目时长", "90"},
    {"显示区域", "显示器", "2"},               {"显示区域", "左边", "0"},
    {"自动化", "自动重置", "真"},
};

struct RoundTripCase {
  Encoding encoding;
  const char* line_end_name;
  std::string_view line_end;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
  *os << c.encoding.name << c.line_end_name;
}

class RoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, ReadsTheValues) {
  const RoundTripCase& c = GetParam();
  const std::string file = FileBytes(c.encoding, kOriginal, c.line_end);
  const std::string text = ConfigTextAsGbk(file, kGbk);
  EXPECT_EQ(ReadProfileValue(text, "配置项", "开播时间"), "2024/5/1/8/30/0");
  EXPECT_EQ(ReadProfileValue(text, "显示区域", "左边"), "-1920");
  EXPECT_EQ(ReadProfileValue(text, "显示区域", "显示器"), "1");
  // Characters GBK lacks read as "?".
  EXPECT_EQ(ReadProfileValue(text, "自定义", "名字"), "????");
}

TEST_P(RoundTripTest, SaveKeepsEncodingMarkLineEndsAndUntouchedLines) {
  const RoundTripCase& c = GetParam();
  const std::string file = FileBytes(c.encoding, kOriginal, c.line_end);
  const std::optional<std::string> saved = ApplyConfigWrites(file, kSaveWrites, kGbk);
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, FileBytes(c.encoding, kSaved, c.line_end));

  const std::string text = ConfigTextAsGbk(*saved, kGbk);
  for (const ProfileWrite& write : kSaveWrites) {
    EXPECT_EQ(ReadProfileValue(text, write.section, write.key), write.value) << write.key;
  }
  // Saving the same values again changes nothing.
  EXPECT_EQ(ApplyConfigWrites(*saved, kSaveWrites, kGbk), saved);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, RoundTripTest,
    testing::Values(RoundTripCase{kUtf8NoMark, "CrLf", "\r\n"},
                    RoundTripCase{kUtf8NoMark, "Lf", "\n"},
                    RoundTripCase{kUtf8WithMark, "CrLf", "\r\n"},
                    RoundTripCase{kUtf8WithMark, "Cr", "\r"},
                    RoundTripCase{kUtf16Le, "CrLf", "\r\n"},
                    RoundTripCase{kUtf16Le, "Lf", "\n"}),
    [](const testing::TestParamInfo<RoundTripCase>& info) {
      return std::string(info.param.encoding.name) + info.param.line_end_name;
    });

struct WriteCase {
  const char* name;
  Encoding encoding;
  std::u8string_view file;  // "\n" stands for CR LF
  std::u8string_view expected;
};

TEST(ApplyConfigWritesTest, EditsInTheFilesEncoding) {
  const WriteCase cases[] = {
      {"MarkOnlyUtf8", kUtf8WithMark, u8"", u8"[配置项]\n开播时间=2024/5/2/8/30/0\n"},
      {"MarkOnlyUtf16", kUtf16Le, u8"", u8"[配置项]\n开播时间=2024/5/2/8/30/0\n"},
      {"LastLineWithoutLineEnd", kUtf16Le, u8"[配置项]\n节目时长=90",
       u8"[配置项]\n节目时长=90\n开播时间=2024/5/2/8/30/0\n"},
      {"ValueWithCharacterGbkLacksReplaced", kUtf8NoMark, u8"[配置项]\n开播时间=🎬한\nx=1\n",
       u8"[配置项]\n开播时间=2024/5/2/8/30/0\nx=1\n"},
      // "?" stands for the character GBK lacks and must not make the names meet.
      {"KeyWithCharacterGbkLacksIsAnotherKey", kUtf8WithMark, u8"[配置项]\n开播时间한=1\n",
       u8"[配置项]\n开播时间한=1\n开播时间=2024/5/2/8/30/0\n"},
      {"SectionWithCharacterGbkLacksIsAnotherSection", kUtf16Le, u8"[配置项한]\n开播时间=1\n",
       u8"[配置项한]\n开播时间=1\n[配置项]\n开播时间=2024/5/2/8/30/0\n"},
      {"EqualsInValueKept", kUtf8NoMark, u8"[配置项]\n开播时间=a=한\n备注=x=🎬\n",
       u8"[配置项]\n开播时间=2024/5/2/8/30/0\n备注=x=🎬\n"},
  };
  const ProfileWrite write{"配置项", "开播时间", "2024/5/2/8/30/0"};
  for (const WriteCase& c : cases) {
    const std::string file = FileBytes(c.encoding, c.file, "\r\n");
    const std::optional<std::string> saved = ApplyConfigWrites(file, std::span(&write, 1), kGbk);
    ASSERT_TRUE(saved) << c.name;
    EXPECT_EQ(*saved, FileBytes(c.encoding, c.expected, "\r\n")) << c.name;
  }
}

TEST(ApplyConfigWritesTest, InvalidUtf8AfterMarkKept) {
  const std::string file = "\xEF\xBB\xBF; \xC0\xFF\xE4\xB8\r\n" + U8(u8"[配置项]\r\n节目时长=90\r\n");
  const ProfileWrite write{"配置项", "节目时长", "60"};
  const std::optional<std::string> saved = ApplyConfigWrites(file, std::span(&write, 1), kGbk);
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, "\xEF\xBB\xBF; \xC0\xFF\xE4\xB8\r\n" + U8(u8"[配置项]\r\n节目时长=60\r\n"));
}

TEST(ApplyConfigWritesTest, OddLengthUtf16IsReadButNotWritten) {
  const std::string file = FileBytes(kUtf16Le, u8"[配置项]\n节目时长=90\n", "\r\n") + "x";
  EXPECT_EQ(ReadProfileValue(ConfigTextAsGbk(file, kGbk), "配置项", "节目时长"), "90");
  const ProfileWrite write{"配置项", "节目时长", "60"};
  EXPECT_FALSE(ApplyConfigWrites(file, std::span(&write, 1), kGbk));
}

TEST(ApplyConfigWritesTest, GbkFileChangesAsTheProfileEngineChangesIt) {
  const std::string files[] = {
      "",
      "; studio\n[配置项]\n开播时间 = 2024/5/1/8/30/0\n\n[自定义]\nx=1",
      // Valid UTF-8 but without a section name: taken as GBK, byte for byte.
      U8(u8"[别的]\r\n键=值\r\n"),
      std::string("\xFE\xFF\0[\0a\0]", 8),
  };
  for (const std::string& file : files) {
    std::string expected = file;
    for (const ProfileWrite& write : kSaveWrites) {
      expected = WriteProfileValue(expected, write.section, write.key, write.value);
    }
    EXPECT_EQ(ApplyConfigWrites(file, kSaveWrites, kGbk), expected);
    EXPECT_EQ(ConfigTextAsGbk(file, kGbk), file);
  }
}

// Damaged files of every kind: no crash, and whenever a write is made, every
// value written reads back.
TEST(ApplyConfigWritesTest, DamagedFilesTakeTheWritesOrAreLeftAlone) {
  const std::string pieces[] = {"\r", "\n", "\r\n", "=", "[", "]", ";", " ", "a", "\xFF",
                                "\xFE", "\x80", "\xC0", "\xE4\xB8", std::string(1, '\0'), U8(u8"配置项"),
                                U8(u8"节目时长"), U8(u8"스"), U8(u8"🎬"), "\xED\xA0\x80"};
  const std::string marks[] = {"\xEF\xBB\xBF", "\xFF\xFE", ""};
  std::mt19937 random(12);
  for (int round = 0; round < 3000; ++round) {
    std::string file = marks[random() % 3];
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) file += pieces[random() % std::size(pieces)];
    const std::optional<std::string> saved = ApplyConfigWrites(file, kSaveWrites, kGbk);
    if (!saved) {
      EXPECT_EQ(DetectConfigEncoding(file), ConfigEncoding::kUtf16Le);
      continue;
    }
    EXPECT_TRUE(saved->starts_with(file.substr(0, 2)));
    const std::string text = ConfigTextAsGbk(*saved, kGbk);
    for (const ProfileWrite& write : kSaveWrites) {
      EXPECT_EQ(ReadProfileValue(text, write.section, write.key), write.value)
          << testing::PrintToString(file);
    }
  }
}

}  // namespace
}  // namespace vantrel
