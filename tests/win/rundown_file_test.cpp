// 节目单.csv on Windows: the watcher takes a change of the file without a
// restart, keeps to the last good rundown while the file is locked or has no
// usable line (and says why), names a broken line; GBK through code page 936;
// whole files written through the writer thread with one rename.

#include "rundown/rundown_file_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/config_writer.h"

namespace vantrel::rundown {
namespace {

// Generous: the watcher looks every half second; a loaded machine is slow.
constexpr DWORD kLongEnoughMs = 20000;

using Kind = FileReading::Kind;

template <class Done>
bool PumpUntil(Done done) {
  const ULONGLONG end = GetTickCount64() + kLongEnoughMs;
  MSG msg;
  while (!done()) {
    if (GetTickCount64() >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  return true;
}

// A folder of its own for each test, removed with what is in it.
class Folder {
 public:
  Folder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + L"vantrel_rundown_" + std::to_wstring(GetCurrentProcessId()) +
            L"_" + std::to_wstring(GetTickCount64());
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~Folder() {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((path_ + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        SetFileAttributesW((path_ + L"\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW((path_ + L"\\" + name).c_str());
      } while (FindNextFileW(find, &found));
      FindClose(find);
    }
    RemoveDirectoryW(path_.c_str());
  }
  std::wstring File(const wchar_t* name) const { return path_ + L"\\" + name; }
  std::vector<std::wstring> Names() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((path_ + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
  }

 private:
  std::wstring path_;
};

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                            nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  return ok;
}

// As a spreadsheet saves: a new file renamed over the old one.
bool SaveLikeExcel(const std::wstring& path, const std::string& bytes) {
  const std::wstring temp = path + L".tmp~";
  return WriteBytes(temp, bytes) &&
         MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

std::string ReadBytes(const std::wstring& path) {
  std::string bytes;
  EXPECT_TRUE(ReadConfigFile(path, bytes));
  return bytes;
}

// The file's lines, GBK as this source's narrow literals are.
const std::string kHeader = "开始,时长,节目名称,日期\r\n";
const std::string kNews = "12:00:00,0:30:00,新闻,\r\n";
const std::string kMagazine = "12:30:00,0:29:30,\"杂志, 午间\",一二三四五\r\n";
const std::string kBroken = "25:61:00,0:30:00,坏行,\r\n";

// What the watcher hands over, in order.
struct Readings {
  std::vector<FileReading> seen;
  RundownWatcher::Handler Handler() {
    return [this](FileReading reading) { seen.push_back(std::move(reading)); };
  }
  const FileReading* Last() const { return seen.empty() ? nullptr : &seen.back(); }
  bool LastHas(Kind kind, std::size_t items) const {
    const FileReading* last = Last();
    return last && last->kind == kind && last->csv.rundown.items.size() == items;
  }
};

TEST(RundownFileTest, ThePathLiesBesideConfigIni) {
  const std::wstring path = RundownPath();
  const std::wstring name = L"\\节目单.csv";
  ASSERT_GT(path.size(), name.size());
  EXPECT_EQ(path.substr(path.size() - name.size()), name);
}

TEST(RundownFileTest, CodecIsCodePage936) {
  const TextCodec& codec = SystemCodec();
  EXPECT_EQ(codec.GbkToUtf8("新闻 News"), reinterpret_cast<const char*>(u8"新闻 News"));
  EXPECT_EQ(codec.Utf8ToGbk(reinterpret_cast<const char*>(u8"杂志，午间")), "杂志，午间");
  // A character GBK lacks becomes "?", never a look-alike.
  EXPECT_EQ(codec.Utf8ToGbk(reinterpret_cast<const char*>(u8"A\U0001F600B")), "A?B");
  EXPECT_EQ(codec.Utf8ToGbk(reinterpret_cast<const char*>(u8"A\u0E01B")), "A?B");
  EXPECT_EQ(codec.GbkToUtf8(""), "");
}

TEST(RundownFileTest, ReadingsOfTheFile) {
  Folder folder;
  const std::wstring path = folder.File(L"节目单.csv");
  EXPECT_EQ(ReadRundownFile(path, SystemCodec()).kind, Kind::kMissing);

  ASSERT_TRUE(WriteBytes(path, kHeader + kNews + kBroken + kMagazine));
  const FileReading partly = ReadRundownFile(path, SystemCodec());
  ASSERT_EQ(partly.kind, Kind::kRead);
  EXPECT_EQ(partly.csv.rundown.items.size(), 2u);
  ASSERT_EQ(partly.csv.problems.size(), 1u);
  EXPECT_EQ(partly.csv.problems[0].line, 3);
  // The status names the line and why.
  EXPECT_NE(partly.status.find("第3行："), std::string::npos) << partly.status;
  EXPECT_NE(partly.status.find(partly.csv.problems[0].reason), std::string::npos);

  ASSERT_TRUE(WriteBytes(path, kHeader + kBroken));
  const FileReading none = ReadRundownFile(path, SystemCodec());
  EXPECT_EQ(none.kind, Kind::kUnreadable);
  EXPECT_NE(none.status.find("第2行："), std::string::npos) << none.status;

  ASSERT_TRUE(WriteBytes(path, kHeader + kNews));
  const FileReading whole = ReadRundownFile(path, SystemCodec());
  EXPECT_EQ(whole.kind, Kind::kRead);
  EXPECT_EQ(whole.csv.rundown.items.size(), 1u);
  EXPECT_EQ(whole.status, "");
}

TEST(RundownFileTest, ProblemsTextNamesTheFirstLinesThenHowManyMore) {
  EXPECT_EQ(ProblemsText({{3, "开始时间无法识别"}}), "第3行：开始时间无法识别");
  EXPECT_EQ(ProblemsText({{2, "a"}, {4, "b"}, {5, "c"}, {9, "d"}, {10, "e"}}),
            "第2行：a；第4行：b；第5行：c；另有2行");
}

TEST(RundownWatcherTest, AChangeIsTakenWithoutARestart) {
  Folder folder;
  const std::wstring path = folder.File(L"节目单.csv");
  ASSERT_TRUE(WriteBytes(path, kHeader + kNews));
  Readings readings;
  RundownWatcher watcher(path, readings.Handler());
  ASSERT_TRUE(PumpUntil([&] { return readings.LastHas(Kind::kRead, 1); }));

  // Saved by a spreadsheet (a new file renamed over it) ...
  ASSERT_TRUE(SaveLikeExcel(path, kHeader + kNews + kMagazine));
  ASSERT_TRUE(PumpUntil([&] { return readings.LastHas(Kind::kRead, 2); }));
  EXPECT_EQ(readings.Last()->csv.rundown.items[1].lengthSeconds, 29 * 60 + 30);

  // ... and by an editor writing in place.
  ASSERT_TRUE(WriteBytes(path, kHeader + kMagazine));
  ASSERT_TRUE(PumpUntil([&] {
    return readings.LastHas(Kind::kRead, 1) &&
           readings.Last()->csv.rundown.items[0].startSecond == 12 * 3600 + 30 * 60;
  }));

  // Removed: no rundown.
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  ASSERT_TRUE(PumpUntil([&] { return readings.Last()->kind == Kind::kMissing; }));
}

TEST(RundownWatcherTest, AFileWithoutAUsableLineIsReportedNotTaken) {
  Folder folder;
  const std::wstring path = folder.File(L"节目单.csv");
  Readings readings;
  RundownWatcher watcher(path, readings.Handler());
  ASSERT_TRUE(PumpUntil([&] { return readings.Last() != nullptr; }));
  EXPECT_EQ(readings.Last()->kind, Kind::kMissing);

  ASSERT_TRUE(SaveLikeExcel(path, kHeader + kNews + kBroken));
  ASSERT_TRUE(PumpUntil([&] { return readings.LastHas(Kind::kRead, 1); }));
  EXPECT_NE(readings.Last()->status.find("第3行"), std::string::npos)
      << readings.Last()->status;

  ASSERT_TRUE(SaveLikeExcel(path, kHeader + kBroken));
  ASSERT_TRUE(PumpUntil([&] { return readings.Last()->kind == Kind::kUnreadable; }));
  EXPECT_NE(readings.Last()->status.find("第2行"), std::string::npos)
      << readings.Last()->status;
}

// Excel holds the file open without sharing while it is being edited.
TEST(RundownWatcherTest, ALockedFileIsReportedAndTakenOnceFree) {
  Folder folder;
  const std::wstring path = folder.File(L"节目单.csv");
  ASSERT_TRUE(WriteBytes(path, kHeader + kNews));
  Readings readings;
  RundownWatcher watcher(path, readings.Handler());
  ASSERT_TRUE(PumpUntil([&] { return readings.LastHas(Kind::kRead, 1); }));

  HANDLE held = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Changed through the handle that locks it: the watcher sees the change and cannot read it.
  const std::string more = kHeader + kNews + kMagazine;
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(held, more.data(), static_cast<DWORD>(more.size()), &written, nullptr));
  FlushFileBuffers(held);
  const bool reported = PumpUntil([&] { return readings.Last()->kind == Kind::kUnreadable; });
  const std::string status = readings.Last()->status;
  const std::size_t seen = readings.seen.size();
  CloseHandle(held);
  ASSERT_TRUE(reported);
  EXPECT_NE(status.find("被占用"), std::string::npos) << status;
  EXPECT_TRUE(readings.Last()->csv.rundown.items.empty());

  // Once free, the file is read without another change.
  ASSERT_TRUE(PumpUntil([&] { return readings.LastHas(Kind::kRead, 2); }));
  EXPECT_GT(readings.seen.size(), seen);
}

TEST(RundownWriteTest, WholeFilesAreReplacedOnTheWriterThread) {
  Folder folder;
  const std::wstring path = folder.File(L"节目单.csv");
  ConfigWriter writer(folder.File(L"config.ini"));
  std::vector<bool> outcomes;
  writer.WriteFile(path, kHeader + kNews, [&](bool written) { outcomes.push_back(written); });
  writer.WriteFile(path, kHeader + kMagazine, [&](bool written) { outcomes.push_back(written); });
  ASSERT_TRUE(PumpUntil([&] { return outcomes.size() == 2; }));
  EXPECT_EQ(outcomes, (std::vector<bool>{true, true}));
  EXPECT_EQ(ReadBytes(path), kHeader + kMagazine);
  // Nothing beside it but the file itself.
  EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"节目单.csv"});

  // A read-only file is not written, and says so.
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  writer.WriteFile(path, kHeader + kNews, [&](bool written) { outcomes.push_back(written); });
  ASSERT_TRUE(PumpUntil([&] { return outcomes.size() == 3; }));
  EXPECT_FALSE(outcomes[2]);
  EXPECT_EQ(ReadBytes(path), kHeader + kMagazine);
  EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"节目单.csv"});
}

}  // namespace
}  // namespace vantrel::rundown
