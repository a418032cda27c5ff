/*
 * Exercises reading and writing single values in ini-style text held in memory, encoded in code
 * page 936 and possibly carrying mixed line ends, NULs or broken bytes. One table pairs a text,
 * section and key with the value the reader must find; the other adds a value and the complete
 * text the writer must return. The writer returns a new string, so a chain of writes has to feed
 * each result into the next call. Reader and writer must agree on how names match, which is why
 * written text is read back. A fixture finally runs both on a deliberately damaged text.
 */
#include "config/profile.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vantrel {
namespace {

using namespace std::string_view_literals;

// Hex escapes are split from the text after them ("\x81\x41" "b"), or the
// compiler would read the letters as more hex digits.

struct ReadCase {
  // Becomes the last part of the test's name, so it must be unique in its table and hold only
  // letters, digits and underscores.
  const char* name;
  // These views point at string literals, which outlive the tests. Text with a NUL inside needs
  // the sv suffix, since a view built from a plain literal ends at the first NUL.
  std::string_view file;
  std::string_view section;
  std::string_view key;
  // Empty both for a key that is missing and for one with nothing after its equals sign; the
  // result does not tell them apart.
  std::string_view expected;
};

// GoogleTest finds this overload by argument-dependent lookup. Without it a failure would print
// the parameter as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadProfileValueTest : public testing::TestWithParam<ReadCase> {};

// Names match regardless of ASCII case and of blanks around them, in the file as well as in the
// arguments. The search stays inside the first section of that name, so a key found only in a
// second [a] gives an empty result.
TEST_P(ReadProfileValueTest, FindsTheValue) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(ReadProfileValue(c.file, c.section, c.key), c.expected);
}

// Surrounding blanks go first, then one outer pair of equal quotes, so blanks inside the quotes
// survive and a lone quote stays. Two-byte characters are taken whole: in
// BracketAfterLeadByteIsTrailByte the byte 0x5D completes the character begun by 0x81, so the
// header is unclosed and its name runs to the line end.
const ReadCase kReadCases[] = {
    {"Plain", "[a]\r\nk=v\r\n", "a", "k", "v"},
    {"SecondSection", "[a]\r\nk=1\r\n[b]\r\nk=2\r\n", "b", "k", "2"},
    {"MissingKey", "[a]\r\nk=v\r\n", "a", "x", ""},
    {"MissingSection", "[a]\r\nk=v\r\n", "b", "k", ""},
    {"EmptyFile", "", "a", "k", ""},
    {"NamesIgnoreCase", "[SeCt]\r\nKeY=v\r\n", "sEcT", "kEy", "v"},
    {"BlanksAroundNamesAndValue", "  [ a b ]\t\r\n \t k k \t=  v  w \t\r\n", " a b\t", "\tk k ",
     "v  w"},
    {"DoubleQuotesRemoved", "[a]\r\nk=\"  v \"\r\n", "a", "k", "  v "},
    {"SingleQuotesRemoved", "[a]\r\nk = 'v' \r\n", "a", "k", "v"},
    {"OnlyTheOuterPairRemoved", "[a]\r\nk=\"\"v\"\"\r\n", "a", "k", "\"v\""},
    {"MismatchedQuotesKept", "[a]\r\nk=\"v'\r\n", "a", "k", "\"v'"},
    {"LoneQuoteKept", "[a]\r\nk=\"\r\n", "a", "k", "\""},
    {"QuoteInsideKept", "[a]\r\nk=a\"b\"\r\n", "a", "k", "a\"b\""},
    {"EmptyValue", "[a]\r\nk=\r\nk2=x\r\n", "a", "k", ""},
    {"ValueHoldsEquals", "[a]\r\nk=x=y\r\n", "a", "k", "x=y"},
    {"ValueStartingWithSemicolon", "[a]\r\nk=;v\r\n", "a", "k", ";v"},
    {"CommentSkipped", "[a]\r\n;k=1\r\nk=2\r\n", "a", "k", "2"},
    {"IndentedCommentSkipped", "[a]\r\n \t;k=1\r\n", "a", "k", ""},
    {"LineWithoutEqualsIgnored", "[a]\r\nk\r\nk v\r\nk=v\r\n", "a", "k", "v"},
    {"FirstDuplicateKeyWins", "[a]\r\nk=1\r\nK=2\r\n", "a", "k", "1"},
    {"FirstDuplicateSectionWins", "[a]\r\nk=1\r\n[A]\r\nk=2\r\n", "a", "k", "1"},
    {"SecondDuplicateSectionNotSearched", "[a]\r\nx=1\r\n[a]\r\nk=2\r\n", "a", "k", ""},
    {"KeyOfFollowingSectionNotTaken", "[a]\r\n[b]\r\nk=v\r\n", "a", "k", ""},
    {"KeyBeforeAnySectionIgnored", "k=v\r\n[a]\r\nx=1\r\n", "a", "k", ""},
    {"LfLineEnds", "[a]\nk=1\n[b]\nk=2\n", "b", "k", "2"},
    {"CrLineEnds", "[a]\rk=1\r[b]\rk=2\r", "b", "k", "2"},
    {"MixedLineEnds", "[a]\rx=1\r\n[b]\nk=2", "b", "k", "2"},
    {"NoLineEndAtEnd", "[a]\r\nk=v", "a", "k", "v"},
    {"SectionNameEndsAtFirstBracket", "[a]b]\r\nk=v\r\n", "a", "k", "v"},
    {"SectionNameWithBracketNotFound", "[a]b]\r\nk=v\r\n", "a]b", "k", ""},
    {"TextAfterBracketIgnored", "[a] x=1\r\nk=v\r\n", "a", "k", "v"},
    {"UnclosedBracketRunsToLineEnd", "[a b \r\nk=v\r\n", "a b", "k", "v"},
    {"EmptySectionName", "[]\r\nk=v\r\n", "", "k", "v"},
    {"NulEndsValue", "[a]\r\nk=x\0y\r\n"sv, "a", "k", "x"},
    {"ChineseNames", "[配置项]\r\n开播时间=2024/5/1/8/30/0\r\n", "配置项", "开播时间",
     "2024/5/1/8/30/0"},
    {"ChineseValue", "[自动化]\r\n自动重置=真\r\n", "自动化", "自动重置", "真"},
    // 0x81 0x41 and 0x81 0x61 are two different characters; folding their
    // trail bytes as "A" and "a" would make them one.
    {"DoubleByteSectionsDiffer", "[\x81\x41]\r\nk=1\r\n[\x81\x61]\r\nk=2\r\n", "\x81\x61", "k",
     "2"},
    {"DoubleByteSectionNotFoundByFolding", "[\x81\x41]\r\nk=1\r\n", "\x81\x61", "k", ""},
    {"DoubleByteKeysDiffer", "[a]\r\n\x81\x41=1\r\n\x81\x61=2\r\n", "a", "\x81\x61", "2"},
    {"AsciiAfterDoubleByteStillFolds",
     "[\x81\x41"
     "B]\r\nk=v\r\n",
     "\x81\x41"
     "b",
     "k", "v"},
    // A trail byte 0x5D is no "]".
    {"TrailByteIsNoBracket", "[\x81\x5D]\r\nk=v\r\n", "\x81\x5D", "k", "v"},
    {"TrailByteBracketInLongerName",
     "[x\x81\x5D"
     "y]\r\nk=v\r\n",
     "x\x81\x5D"
     "y",
     "k", "v"},
    // 0x81 0x5D is one character, so this header has no closing bracket.
    {"BracketAfterLeadByteIsTrailByte", "[x\x81]\r\nk=v\r\n", "x\x81]", "k", "v"},
    {"TrailByteIsNoQuote", "[a]\r\nk=\"\x81\x5D\"\r\n", "a", "k", "\x81\x5D"},
};

INSTANTIATE_TEST_SUITE_P(Layouts, ReadProfileValueTest, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                           // Without this function the instances would be numbered by position,
                           // and a case added in the middle would rename those after it.
                           return std::string(info.param.name);
                         });

struct WriteCase {
  const char* name;
  std::string_view file;
  std::string_view section;
  std::string_view key;
  // Must read back unchanged, so values in quotes or with blanks at either end do not belong in
  // this table.
  std::string_view value;
  // Holds the complete text, not just the changed line, so a byte lost or altered elsewhere fails
  // the case too.
  std::string_view expected;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WriteProfileValueTest : public testing::TestWithParam<WriteCase> {};

// A section that is not found is appended at the end, with the blanks around the names dropped.
// Among duplicate sections the first is written even if only a later one holds the key, because
// the reader looks no further than the first.
TEST_P(WriteProfileValueTest, ChangesOnlyWhatItMust) {
  const WriteCase& c = GetParam();
  const std::string written = WriteProfileValue(c.file, c.section, c.key, c.value);
  EXPECT_EQ(written, c.expected);
  EXPECT_EQ(ReadProfileValue(written, c.section, c.key), c.value);
}

// For a known key only the bytes between the equals sign and the line end change, so indentation
// and the key's spelling stay. A new key goes after the section's last non-blank line, comments
// included, and before the blank lines ahead of the next header. Added lines end in CR LF even in
// an LF file. A last line without an end gets one first: "[a]" grows to "[a]\r\nk=v\r\n".
const WriteCase kWriteCases[] = {
    {"CreatesEmptyFile", "", "a", "k", "v", "[a]\r\nk=v\r\n"},
    {"ReplacesInPlace", "[a]\r\nk=old\r\nz=1\r\n", "a", "k", "new", "[a]\r\nk=new\r\nz=1\r\n"},
    {"ReplacesWithLongerAndShorter", "[a]\r\nk=1\r\n[b]\r\nk=22222\r\n", "b", "k", "3",
     "[a]\r\nk=1\r\n[b]\r\nk=3\r\n"},
    {"ReplacesEmptyValue", "[a]\r\nk=\r\n", "a", "k", "v", "[a]\r\nk=v\r\n"},
    {"ReplacementKeepsKeyTextAndLineEnd", "[a]\n  Key\t= old  \nz=1", "A", "key", "new",
     "[a]\n  Key\t=new\nz=1"},
    {"ReplacesInCrFile", "[a]\rk=1\rz=2\r", "a", "k", "3", "[a]\rk=3\rz=2\r"},
    {"ReplacesOnLastLineWithoutLineEnd", "[a]\r\nk=1", "a", "k", "2", "[a]\r\nk=2"},
    {"UntouchedLinesKeepTheirLineEnds", "[a]\nx=1\r\nk=1\rz=3\n", "a", "k", "2",
     "[a]\nx=1\r\nk=2\rz=3\n"},
    {"NewKeyAfterLastKeyOfSection", "[a]\r\nx=1\r\n[b]\r\ny=2\r\n", "a", "k", "v",
     "[a]\r\nx=1\r\nk=v\r\n[b]\r\ny=2\r\n"},
    {"NewKeysInOrderOfWriting", "[a]\r\nb=1\r\n", "a", "z", "2", "[a]\r\nb=1\r\nz=2\r\n"},
    {"NewKeyBeforeBlankLines", "[a]\r\nx=1\r\n\r\n \t\r\n[b]\r\n", "a", "k", "v",
     "[a]\r\nx=1\r\nk=v\r\n\r\n \t\r\n[b]\r\n"},
    {"NewKeyAfterCommentOfSection", "[a]\r\nx=1\r\n; note\r\n\r\n[b]\r\n", "a", "k", "v",
     "[a]\r\nx=1\r\n; note\r\nk=v\r\n\r\n[b]\r\n"},
    {"NewKeyAfterOtherLineOfSection", "[a]\r\nx=1\r\njunk\r\n[b]\r\n", "a", "k", "v",
     "[a]\r\nx=1\r\njunk\r\nk=v\r\n[b]\r\n"},
    {"NewKeyInSectionWithHeaderOnly", "[a]\r\n\r\n[b]\r\n", "a", "k", "v",
     "[a]\r\nk=v\r\n\r\n[b]\r\n"},
    {"NewKeyInLastSection", "[a]\r\nx=1\r\n[b]\r\ny=2\r\n\r\n", "b", "k", "v",
     "[a]\r\nx=1\r\n[b]\r\ny=2\r\nk=v\r\n\r\n"},
    {"NewKeyAfterHeaderWithoutLineEnd", "[a]", "a", "k", "v", "[a]\r\nk=v\r\n"},
    {"NewKeyAfterKeyWithoutLineEnd", "[a]\r\nx=1", "a", "k", "v", "[a]\r\nx=1\r\nk=v\r\n"},
    {"NewKeyInLfFile", "[a]\nx=1\n\n[b]\n", "a", "k", "v", "[a]\nx=1\nk=v\r\n\n[b]\n"},
    {"NewKeyInCrFile", "[a]\rx=1\r\r[b]\r", "a", "k", "v", "[a]\rx=1\rk=v\r\n\r[b]\r"},
    {"NewKeyInUnclosedSection", "[abc", "abc", "k", "v", "[abc\r\nk=v\r\n"},
    {"NewSectionAtEnd", "[a]\r\nx=1\r\n", "b", "k", "v", "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
    {"NewSectionAfterTrailingComment", "[a]\r\nx=1\r\n\r\n; end\r\n", "b", "k", "v",
     "[a]\r\nx=1\r\n\r\n; end\r\n[b]\r\nk=v\r\n"},
    {"NewSectionWhenFileLacksLineEnd", "[a]\r\nx=1", "b", "k", "v", "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
    {"NewSectionInLfFile", "[a]\nx=1\n", "b", "k", "v", "[a]\nx=1\n[b]\r\nk=v\r\n"},
    {"NewSectionInCrFile", "[a]\rx=1\r", "b", "k", "v", "[a]\rx=1\r[b]\r\nk=v\r\n"},
    {"NewSectionAfterTextWithoutSection", "; comment", "a", "k", "v",
     "; comment\r\n[a]\r\nk=v\r\n"},
    {"FirstDuplicateSectionWritten", "[a]\r\nx=1\r\n[a]\r\nk=2\r\n", "a", "k", "v",
     "[a]\r\nx=1\r\nk=v\r\n[a]\r\nk=2\r\n"},
    {"FirstDuplicateKeyWritten", "[a]\r\nk=1\r\nk=2\r\n", "a", "k", "v", "[a]\r\nk=v\r\nk=2\r\n"},
    {"NamesMatchIgnoringCase", "[Sect]\r\nKey=1\r\n", "sECT", "kEY", "2", "[Sect]\r\nKey=2\r\n"},
    {"BlanksAroundNamesNotWritten", "", " a\t", "\tk ", "v", "[a]\r\nk=v\r\n"},
    {"BlanksAroundNamesIgnoredWhenMatching", "[ a ]\r\n k =1\r\n", "a\t", " k", "2",
     "[ a ]\r\n k =2\r\n"},
    {"CommentedKeyNotReplaced", "[a]\r\n;k=1\r\n", "a", "k", "2", "[a]\r\n;k=1\r\nk=2\r\n"},
    {"KeyBeforeAnySectionNotReplaced", "k=1\r\n", "a", "k", "2", "k=1\r\n[a]\r\nk=2\r\n"},
    {"ChineseNames", "", "配置项", "开播时间", "2024/5/1/8/30/0",
     "[配置项]\r\n开播时间=2024/5/1/8/30/0\r\n"},
    {"DoubleByteSectionsDiffer", "[\x81\x41]\r\nk=1\r\n", "\x81\x61", "k", "2",
     "[\x81\x41]\r\nk=1\r\n[\x81\x61]\r\nk=2\r\n"},
    {"DoubleByteKeysDiffer", "[a]\r\n\x81\x41=1\r\n", "a", "\x81\x61", "2",
     "[a]\r\n\x81\x41=1\r\n\x81\x61=2\r\n"},
    {"TrailByteIsNoBracket", "[\x81\x5D]\r\nk=1\r\n", "\x81\x5D", "k", "2",
     "[\x81\x5D]\r\nk=2\r\n"},
};

// The instances are registered with the prefix Layouts/, so the plain TESTs below can use the same
// suite name without clashing.
INSTANTIATE_TEST_SUITE_P(Layouts, WriteProfileValueTest, testing::ValuesIn(kWriteCases),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(WriteProfileValueTest, WritesValueAsItStands) {
  // The reader trims and unquotes; the writer neither trims nor adds quotes.
  EXPECT_EQ(WriteProfileValue("", "a", "k", " v "), "[a]\r\nk= v \r\n");
  // Reading this back gives v without the quotes, so such a value does not survive a round trip.
  EXPECT_EQ(WriteProfileValue("", "a", "k", "\"v\""), "[a]\r\nk=\"v\"\r\n");
  // Writing an empty value clears the text but keeps the key's line; it does not delete the key.
  EXPECT_EQ(WriteProfileValue("[a]\r\nk=1\r\n", "a", "k", ""), "[a]\r\nk=\r\n");
}

TEST(WriteProfileValueTest, SuccessiveWritesBuildSectionsInOrder) {
  // The first write starts from nothing and has to create the section header as well.
  std::string file;
  file = WriteProfileValue(file, "s1", "a", "1");
  file = WriteProfileValue(file, "s2", "b", "2");
  // Section s1 is no longer the last one, so c has to be inserted ahead of the header of s2.
  file = WriteProfileValue(file, "s1", "c", "3");
  file = WriteProfileValue(file, "s3", "d", "4");
  file = WriteProfileValue(file, "s2", "e", "5");
  // Replaces a=1 where it stands, so a stays ahead of c.
  file = WriteProfileValue(file, "s1", "a", "6");
  EXPECT_EQ(file, "[s1]\r\na=6\r\nc=3\r\n[s2]\r\nb=2\r\ne=5\r\n[s3]\r\nd=4\r\n");
}

// A file another tool wrote, or one that was damaged, must not crash the
// reader, and a write must keep every byte it does not change.
class DamagedFileTest : public testing::Test {
 protected:
  // Known keys stand before, between and after the damaged parts, so a reader that loses its place
  // misses the later ones. The tests depend on this order.
  void SetUp() override {
    std::string junk;
    for (int round = 0; round < 4; ++round) {
      // Covers all 256 byte values, CR, LF, brackets and the equals sign among them. No line of
      // the junk begins with a bracket, so 配置项 is still the current section when the long key
      // follows.
      for (int byte = 0; byte < 256; ++byte) junk.push_back(static_cast<char>(byte));
    }
    // The sv suffix keeps the NUL and the text after it, which a plain literal would lose.
    file_ = "\xFF\xFE\x00garbage before any section\r\n"sv;
    file_ += "[配置项]\r\n开播时间=2024/5/1/8/30/0\r\n";
    file_ += junk + "\r\n";
    // A value of 102400 characters would overrun or be cut short by a fixed buffer.
    file_ += "long=" + std::string(100 * 1024, 'x') + "\r\n";
    // This header has no closing bracket, so its name is the rest of the line and must not swallow
    // the sections below.
    file_ += "[" + std::string(100 * 1024, '[') + "\r\n";
    file_ += "[显示区域\r\n左边=-1920\r\n\0\0\0=\0\r\n"sv;
    // Two lone lead bytes, each cut off by a line end. That line end must still count, and the
    // header added next must still open its section.
    file_ += "\x81\r\n\xFE";
    file_ += "\r\n[自动化]\r\n自动重置=真\r\n";
  }

  std::string file_;
};

TEST_F(DamagedFileTest, ReadsTheIntactParts) {
  EXPECT_EQ(ReadProfileValue(file_, "配置项", "开播时间"), "2024/5/1/8/30/0");
  EXPECT_EQ(ReadProfileValue(file_, "配置项", "long"), std::string(100 * 1024, 'x'));
  EXPECT_EQ(ReadProfileValue(file_, "显示区域", "左边"), "-1920");
  EXPECT_EQ(ReadProfileValue(file_, "自动化", "自动重置"), "真");
  EXPECT_EQ(ReadProfileValue(file_, "自动化", "等待时间"), "");
}

TEST_F(DamagedFileTest, ReplacingKeepsEveryOtherByte) {
  const std::string written = WriteProfileValue(file_, "自动化", "自动重置", "假");
  std::string expected = file_;
  const std::string_view old_line = "自动重置=真";
  // The old line occurs once in the fixture; if find missed it, replace would throw out_of_range.
  expected.replace(expected.find(old_line), old_line.size(), "自动重置=假");
  EXPECT_EQ(written, expected);
}

TEST_F(DamagedFileTest, InsertingKeepsEveryOtherByte) {
  const std::string written = WriteProfileValue(file_, "显示区域", "顶边", "0");
  // The section's last non-blank lines are the NUL line and the lone lead bytes.
  const std::string_view after = "\xFE\r\n";
  // This is the position just past the line end after 0xFE, directly before the header of 自动化,
  // because no blank lines separate the two sections.
  const std::size_t at = file_.rfind(after) + after.size();
  std::string expected = file_;
  expected.insert(at, "顶边=0\r\n");
  EXPECT_EQ(written, expected);
  EXPECT_EQ(ReadProfileValue(written, "显示区域", "顶边"), "0");
}

// The fixture ends with CR LF, so the new section follows without an extra line end.
TEST_F(DamagedFileTest, AppendingKeepsEveryOtherByte) {
  const std::string written = WriteProfileValue(file_, "新", "k", "v");
  EXPECT_EQ(written, file_ + "[新]\r\nk=v\r\n");
}

}  // namespace
}  // namespace vantrel
