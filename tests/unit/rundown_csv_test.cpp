#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "rundown/rundown.h"
#include "tests/unit/rundown_iconv_codec.h"

namespace vantrel::rundown {
namespace {

// Narrow literals here are GBK: a file as Excel saves "CSV" on a Chinese Windows. u8 literals are
// UTF-8: "CSV UTF-8" and the names the rundown holds.
std::string U8(std::u8string_view text) { return {text.begin(), text.end()}; }
const std::string kMark = "\xEF\xBB\xBF";

const IconvCodec& Codec() {
  static const IconvCodec codec;
  return codec;
}

Item MakeItem(std::int32_t start, std::int32_t length, std::string name, Days days = {}) {
  Item item;
  item.startSecond = start;
  item.lengthSeconds = length;
  item.name = std::move(name);
  item.days = days;
  return item;
}
Days Weekdays(std::uint8_t mask) { return Days{Days::Kind::Weekdays, mask, 0, 0, 0}; }
Days OnDate(int y, int m, int d) { return Days{Days::Kind::Date, 0, y, m, d}; }

struct ReadCase {
  const char* what;
  std::string bytes;
  CsvEncoding encoding;
  std::vector<Item> items;
  std::vector<int> itemLines;
  std::vector<LineProblem> problems;
};

std::vector<ReadCase> ReadCases() {
  const std::string news = U8(u8"新闻");
  return {
      {"GbkCrlf",
       "开始,时长,节目名称,日期\r\n12:00:00,0:29:30,新闻,一二三四五\r\n18:00,30,晚间新闻,六日\r\n",
       CsvEncoding::kGbk,
       {MakeItem(43200, 1770, news, Weekdays(0x1F)),
        MakeItem(64800, 1800, U8(u8"晚间新闻"), Weekdays(0x60))},
       {2, 3},
       {}},
      {"Utf8MarkCrlf",
       kMark + U8(u8"开始,时长,节目名称,日期\r\n12:00:00,0:29:30,新闻,2026-12-24\r\n"),
       CsvEncoding::kUtf8WithMark,
       {MakeItem(43200, 1770, news, OnDate(2026, 12, 24))},
       {2},
       {}},
      {"Utf8Lf",
       U8(u8"开始,时长,节目名称,日期\n12:00:00,0:29:30,新闻,\n"),
       CsvEncoding::kUtf8,
       {MakeItem(43200, 1770, news)},
       {2},
       {}},
      {"AsciiIsGbk", "start,length,name,days\n1:00,1,a,1-5\n", CsvEncoding::kGbk,
       {MakeItem(3600, 60, "a", Weekdays(0x1F))}, {2}, {}},
      {"QuotedCommaAndQuotes",
       "开始,时长,节目名称,日期\r\n12:00,30,\"新闻, 晚间 \"\"特别\"\"\",\r\n",
       CsvEncoding::kGbk,
       {MakeItem(43200, 1800, U8(u8"新闻, 晚间 \"特别\""))},
       {2},
       {}},
      {"QuotedTimeAndSpaces", "h\r\n \"12:00\" , \"30\" ,  a b  , \"1,3-5\"\r\n", CsvEncoding::kGbk,
       {MakeItem(43200, 1800, "a b", Weekdays(0x1D))}, {2}, {}},
      {"QuotedLineBreaksCountLines",
       "开始,时长,节目名称,日期\r\n12:00,30,\"上\r\n下\",\r\n13:00,x,,\r\n14:00,1,\"x\ny\",\r\n15:00,0,,\r\n",
       CsvEncoding::kGbk,
       {MakeItem(43200, 1800, U8(u8"上\r\n下")), MakeItem(50400, 60, "x\ny")},
       {2, 5},
       {{4, "时长无法识别：x"}, {7, "时长不能为零"}}},
      {"NoHeader", "12:00,30,a,\r\n13:00,30,b,\r\n", CsvEncoding::kGbk,
       {MakeItem(43200, 1800, "a"), MakeItem(46800, 1800, "b")}, {1, 2}, {}},
      {"BadFirstLineIsNotTheHeader", "25:00,30,a,\r\n13:00,30,b,\r\n", CsvEncoding::kGbk,
       {MakeItem(46800, 1800, "b")}, {2}, {{1, "开始时间无法识别：25:00"}}},
      {"BlankLinesSkipped",
       "\r\n开始,时长,节目名称,日期\r\n\r\n12:00,30,a,\r\n,,,\r\n  \r\n25:00,1,b,\r\n2:00,1,c,2026-02-30\r\n",
       CsvEncoding::kGbk,
       {MakeItem(43200, 1800, "a")},
       {4},
       {{7, "开始时间无法识别：25:00"}, {8, "日期不存在：2026-02-30"}}},
      {"NoFinalLineEnd", "h\r\n1:00,1,a,\r\n2:00,1,b,", CsvEncoding::kGbk,
       {MakeItem(3600, 60, "a"), MakeItem(7200, 60, "b")}, {2, 3}, {}},
      {"MissingColumns", "h\n1:00,1\n2:00\n", CsvEncoding::kGbk, {MakeItem(3600, 60, "")}, {2},
       {{3, "时长无法识别"}}},
      {"ExtraColumnsIgnored", "h\n1:00,1,a,,extra,more\n", CsvEncoding::kGbk,
       {MakeItem(3600, 60, "a")}, {2}, {}},
      {"UnclosedQuote", "h\n1:00,1,a,\n2:00,1,\"b,\n3:00,1,c,\n", CsvEncoding::kGbk,
       {MakeItem(3600, 60, "a")}, {2}, {{3, "引号不成对"}}},
      {"LoneCr", "h\r1:00,1,a,\r2:00,1,b,\r", CsvEncoding::kGbk,
       {MakeItem(3600, 60, "a"), MakeItem(7200, 60, "b")}, {2, 3}, {}},
      {"HeaderOnly", "开始,时长,节目名称,日期\r\n", CsvEncoding::kGbk, {}, {}, {}},
      {"Empty", "", CsvEncoding::kGbk, {}, {}, {}},
      {"MarkOnly", kMark, CsvEncoding::kUtf8WithMark, {}, {}, {}},
      {"MarkWithBadUtf8", kMark + "h\n1:00,1,a\xFF" "b,\n", CsvEncoding::kUtf8WithMark,
       {MakeItem(3600, 60, U8(u8"a\uFFFDb"))}, {2}, {}},
      {"GbkNamesInvalidAsUtf8", "h\n1:00,1,节目,\n", CsvEncoding::kGbk,
       {MakeItem(3600, 60, U8(u8"节目"))}, {2}, {}},
  };
}

TEST(RundownCsvTest, ReadsTheFileAsASpreadsheetSavesIt) {
  for (const ReadCase& c : ReadCases()) {
    const CsvRead read = ReadRundownCsv(c.bytes, Codec());
    EXPECT_EQ(read.layout.encoding, c.encoding) << c.what;
    EXPECT_EQ(read.rundown.items, c.items) << c.what;
    EXPECT_EQ(read.itemLines, c.itemLines) << c.what;
    EXPECT_EQ(read.problems, c.problems) << c.what;
  }
}

TEST(RundownCsvTest, LayoutKeepsLineEndAndHeader) {
  CsvRead read = ReadRundownCsv("h1,h2\n1:00,1,a,\n", Codec());
  EXPECT_EQ(read.layout.lineEnd, "\n");
  EXPECT_TRUE(read.layout.hasHeader);
  EXPECT_EQ(read.layout.header, "h1,h2");
  EXPECT_TRUE(read.layout.finalLineEnd);
  read = ReadRundownCsv("1:00,1,a,\r\n2:00,1,a,", Codec());
  EXPECT_EQ(read.layout.lineEnd, "\r\n");
  EXPECT_FALSE(read.layout.hasHeader);
  EXPECT_FALSE(read.layout.finalLineEnd);
  ASSERT_EQ(read.layout.lines.size(), 2u);
  EXPECT_EQ(read.layout.lines[1].raw, "2:00,1,a,");
}

TEST(RundownCsvTest, WritesAnUnchangedFileBackByteForByte) {
  std::vector<std::string> files;
  for (const ReadCase& c : ReadCases()) files.push_back(c.bytes);
  files.push_back("开始,时长,节目名称,日期\r\n6:00,30,\"早间\"\"新闻\"\",\"\"a,b\",1-5\r\n");
  files.push_back(kMark + U8(u8"开始,时长,节目名称,日期\r\n6:00:00,0:30:00,\"早间, 新闻\",六日"));
  files.push_back("h\n1:00,1,a,\r\n2:00,1,b,\r3:00,1,c,\n\n\n");  // mixed line ends
  files.push_back("\n\n  \n");
  files.push_back("h\r\nbroken\r\n1:00,1,a,\r\nbroken again\r\n\r\n2:00,1,a,\r\n");  // twins
  files.push_back("   ");
  files.push_back("h\n1:00,1,a,\n2:00,1,\"b,\n3:00,1,c,");  // a quote left open
  files.push_back("\"h\n1:00,1,a,\n");                    // in the header
  for (const std::string& file : files) {
    const CsvRead read = ReadRundownCsv(file, Codec());
    EXPECT_EQ(WriteRundownCsv(read.rundown, read.layout, Codec()), file);
  }
}

struct WriteCase {
  const char* what;
  std::string before;
  // What becomes of the rundown read from `before`.
  void (*change)(Rundown&);
  std::string after;
};

TEST(RundownCsvTest, WritesChangedAddedAndRemovedItems) {
  const std::string gbkFile =
      "开始,时长,节目名称,日期\r\n"
      "12:00,30,新闻,一二三四五\r\n"
      "\"13:00\",30,\"午间\",\r\n"
      "坏行\r\n"
      "\r\n"
      "18:00,30,晚间,六日\r\n";
  const WriteCase cases[] = {
      {"ChangedName", gbkFile, [](Rundown& r) { r.items[1].name = U8(u8"午间, \"特别\""); },
       "开始,时长,节目名称,日期\r\n"
       "12:00,30,新闻,一二三四五\r\n"
       "13:00:00,0:30:00,\"午间, \"\"特别\"\"\",\r\n"
       "坏行\r\n"
       "\r\n"
       "18:00,30,晚间,六日\r\n"},
      {"Added", gbkFile,
       [](Rundown& r) { r.items.push_back(MakeItem(72000, 90, U8(u8"体育"), Weekdays(0x41))); },
       gbkFile + "20:00:00,0:01:30,体育,一日\r\n"},
      {"AddedFirst", gbkFile,
       [](Rundown& r) { r.items.insert(r.items.begin(), MakeItem(3600, 60, "x", OnDate(2026, 1, 2))); },
       "开始,时长,节目名称,日期\r\n"
       "1:00:00,0:01:00,x,2026-01-02\r\n"
       "12:00,30,新闻,一二三四五\r\n"
       "\"13:00\",30,\"午间\",\r\n"
       "坏行\r\n"
       "\r\n"
       "18:00,30,晚间,六日\r\n"},
      {"RemovedKeepsBrokenLineAtTheEnd", gbkFile, [](Rundown& r) { r.items.erase(r.items.begin() + 1); },
       "开始,时长,节目名称,日期\r\n"
       "12:00,30,新闻,一二三四五\r\n"
       "18:00,30,晚间,六日\r\n"
       "坏行\r\n"},
      {"Reordered", gbkFile, [](Rundown& r) { std::swap(r.items[0], r.items[2]); },
       "开始,时长,节目名称,日期\r\n"
       "18:00,30,晚间,六日\r\n"
       "\"13:00\",30,\"午间\",\r\n"
       "坏行\r\n"
       "\r\n"
       "12:00,30,新闻,一二三四五\r\n"},
      {"AllRemoved", gbkFile, [](Rundown& r) { r.items.clear(); },
       "开始,时长,节目名称,日期\r\n坏行\r\n"},
      {"Utf8MarkLfNoFinalEnd", kMark + U8(u8"开始\n1:00,1,甲,"),
       [](Rundown& r) { r.items.push_back(MakeItem(7200, 3600, U8(u8"乙\n丙"))); },
       kMark + U8(u8"开始\n1:00,1,甲,\n2:00:00,1:00:00,\"乙\n丙\",")},
      {"GbkLacksCharacter", "h\r\n",
       [](Rundown& r) { r.items.push_back(MakeItem(0, 60, U8(u8"a\u0E01\U0001F600b"))); },
       "h\r\n0:00:00,0:01:00,a??b,\r\n"},
      {"BlankOnlyFileGetsAHeader", "\r\n",
       [](Rundown& r) { r.items.push_back(MakeItem(0, 60, "a")); },
       "\r\n开始,时长,节目名称,日期\r\n0:00:00,0:01:00,a,\r\n"},
      {"OpenQuoteStaysLast", "h\n1:00,1,a,\n2:00,1,b,\n3:00,\"x\n4:00,1,c,\n",
       [](Rundown& r) { std::swap(r.items[0], r.items[1]); },
       "h\n2:00,1,b,\n1:00,1,a,\n3:00,\"x\n4:00,1,c,\n"},
      {"OpenQuoteInHeaderReplaced", "\"h\n1:00,1,a,\n",
       [](Rundown& r) { r.items.push_back(MakeItem(0, 60, "a")); },
       "开始,时长,节目名称,日期\r\n0:00:00,0:01:00,a,"},
      {"SpacesOnlyFile", "  ", [](Rundown& r) { r.items.push_back(MakeItem(0, 60, "a")); },
       "  \r\n开始,时长,节目名称,日期\r\n0:00:00,0:01:00,a,"},
  };
  for (const WriteCase& c : cases) {
    const CsvRead read = ReadRundownCsv(c.before, Codec());
    Rundown rundown = read.rundown;
    c.change(rundown);
    const std::string written = WriteRundownCsv(rundown, read.layout, Codec());
    EXPECT_EQ(written, c.after) << c.what;
    EXPECT_EQ(ReadRundownCsv(written, Codec()).rundown.items.size(), rundown.items.size()) << c.what;
  }
}

TEST(RundownCsvTest, NewFileIsGbkWithTheHeader) {
  Rundown rundown{{MakeItem(43200, 1770, U8(u8"新闻"), Weekdays(0x1F))}};
  const std::string written = WriteRundownCsv(rundown, CsvLayout{}, Codec());
  EXPECT_EQ(written, "开始,时长,节目名称,日期\r\n12:00:00,0:29:30,新闻,一二三四五\r\n");
  const CsvRead back = ReadRundownCsv(written, Codec());
  EXPECT_EQ(back.rundown, rundown);
  EXPECT_TRUE(back.problems.empty());
  EXPECT_EQ(WriteRundownCsv(Rundown{}, CsvLayout{}, Codec()), "");

  CsvLayout utf8;
  utf8.encoding = CsvEncoding::kUtf8WithMark;
  utf8.lineEnd = "\n";
  EXPECT_EQ(WriteRundownCsv(rundown, utf8, Codec()),
            kMark + U8(u8"开始,时长,节目名称,日期\n12:00:00,0:29:30,新闻,一二三四五\n"));
}

}  // namespace
}  // namespace vantrel::rundown
