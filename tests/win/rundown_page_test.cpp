// The settings window's "节目单" page on real controls: the list as the owner
// shows it, the fields and buttons that edit it, "保存" refusing items it
// cannot take and naming the line, and "导入" / "导出" of CSV files.

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "clock/clock_window.h"
#include "config/settings.h"
#include "monitors/monitor_enum.h"
#include "settings/rundown_page_win.h"
#include "settings/settings_window.h"
#include "ui/text_win.h"

namespace vantrel {
namespace {

using enum SettingsControl;
using rundown::Days;
using rundown::Item;
using rundown::Rundown;

std::string U8(std::u8string_view text) { return {reinterpret_cast<const char*>(text.data()), text.size()}; }

Item At(int hour, int minute, int lengthSeconds, std::string name, Days days = {}) {
  return {hour * 3600 + minute * 60, lengthSeconds, std::move(name), days};
}

// A name GBK cannot hold (ğ): it must reach the list unharmed.
const std::string kForeignName = U8(u8"Doğu 新闻");

Rundown Day() {
  return {{At(18, 0, 1800, U8(u8"晚间新闻")), At(12, 0, 1770, kForeignName),
           At(12, 30, 3600, U8(u8"周末杂志"), {Days::Kind::Weekdays, 0x60, 0, 0, 0})}};
}

// The message boxes seen, each answered OK by a timer of the thread while the
// box runs its own loop.
struct SeenBox {
  std::wstring title, text;
};
std::vector<SeenBox> seenBoxes;

BOOL CALLBACK AnswerEachBox(HWND window, LPARAM) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
  wchar_t title[128] = {};
  wchar_t text[2048] = {};
  GetWindowTextW(window, title, 128);
  GetDlgItemTextW(window, 0xFFFF, text, 2048);
  seenBoxes.push_back({title, text});
  PostMessageW(window, WM_COMMAND, IDOK, 0);
  return FALSE;
}

void CALLBACK AnswerBoxes(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), &AnswerEachBox, 0);
}

void Drain() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Runs the thread's messages until `done` holds; a wide margin for a slow Wine.
template <class Done>
bool PumpUntil(Done done) {
  const ULONGLONG deadline = GetTickCount64() + 20000;
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    Drain();
  }
  return true;
}

std::wstring W(std::string_view utf8) { return WideFromUtf8(utf8); }

class RundownPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui::InitializeToolkit(); }

  void SetUp() override {
    SetMonitorsForTesting(std::vector<MonitorMode>{{32, 1920, 1080, 60}});
    settings.StartTime = "2030/5/1/8/30/0";
    settings.ProgrammeMinutes = "60";
    settings.MonitorNumber = "1";
    settings.OffsetLeft = "0";
    settings.OffsetTop = "0";
    settings.ResetWaitSeconds = "5";
    settings.TextMargin = "10";
    settings.DigitMargin = "30";
    settings.FontSize = "300";
    ASSERT_TRUE(clock.Create(nullptr));
    window.emplace(settings, clock);
    ASSERT_TRUE(window->Create(clock.Hwnd()));
    window->onSave = [this](std::span<const ProfileWrite>) { ++saves; };
    window->onRundownSave = [this](const Rundown& rundown) {
      ownerGot.push_back(rundown);
      return ownerAnswer;
    };
    window->SelectPage(Pages, static_cast<int>(SettingsPage::Rundown));
    seenBoxes.clear();
    answerTimer = SetTimer(nullptr, 0, 50, &AnswerBoxes);
  }

  void TearDown() override {
    KillTimer(nullptr, answerTimer);
    SetRundownFileChoiceForTesting(nullptr);
    SetMonitorsForTesting(std::nullopt);
    if (window) window->Destroy();
    clock.Destroy();
    Drain();
  }

  // The list as shown: each row's columns joined by "|", UTF-8.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int r = 0; r < window->RowCount(RundownList); ++r) {
      std::string row;
      for (int c = 0; c < 5; ++c) row += (c ? "|" : "") + Utf8(window->RowText(RundownList, r, c));
      rows.push_back(row);
    }
    return rows;
  }
  std::string Field(SettingsControl field) const {
    wchar_t text[256] = {};
    GetWindowTextW(window->ControlHwnd(field), text, 256);
    return Utf8(text);
  }
  void Type(SettingsControl field, std::string_view utf8) {
    SetWindowTextW(window->ControlHwnd(field), W(utf8).c_str());
  }
  void TypeItem(std::string_view start, std::string_view length, std::string_view name,
                std::string_view days) {
    Type(RundownStart, start);
    Type(RundownLength, length);
    Type(RundownName, name);
    Type(RundownDays, days);
  }
  void Click(SettingsControl button) {
    HWND control = window->ControlHwnd(button);
    SendMessageW(window->Hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
    Drain();
  }
  // As the operator's click on a row does: the list reports the change.
  void ChooseRow(int row) {
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(window->ControlHwnd(RundownList), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&state));
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const SeenBox& box : seenBoxes) texts.push_back(Utf8(box.title) + ": " + Utf8(box.text));
    return texts;
  }

  Settings settings;
  ClockWindow clock;
  std::optional<SettingsWindow> window;
  UINT_PTR answerTimer = 0;
  int saves = 0;
  std::vector<Rundown> ownerGot;
  std::optional<rundown::LineProblem> ownerAnswer;
};

TEST_F(RundownPageTest, TheListShowsTheRundownSortedWithTheProgrammeOnAirAndTheNextMarked) {
  window->ShowRundown(Day(), 1, 2, "");
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        U8(u8"播出|12:00:00|0:29:30|") + kForeignName + "|",
                        U8(u8"下一|12:30:00|1:00:00|周末杂志|六日"),
                        U8(u8"|18:00:00|0:30:00|晚间新闻|"),
                    }));
  EXPECT_EQ(window->Text(RundownStatusText), "共3个节目。");
  // The owner's reason stands on the status line, GBK as given.
  window->ShowRundown(Day(), std::nullopt, 0, "第4行：时长无法识别");
  EXPECT_EQ(window->Text(RundownStatusText), "第4行：时长无法识别\r\n共3个节目。");
  EXPECT_EQ(Rows()[2], U8(u8"下一|18:00:00|0:30:00|晚间新闻|"));
  EXPECT_EQ(Rows()[0].rfind("|", 0), 0u) << Rows()[0];
}

TEST_F(RundownPageTest, AddChangeAndDeleteEditTheListAndSaveHandsTheItemsToTheOwner) {
  window->ShowRundown(Day(), std::nullopt, std::nullopt, "");
  // A row chosen fills the fields, the name as it is.
  ChooseRow(0);
  EXPECT_EQ(Field(RundownStart), "12:00:00");
  EXPECT_EQ(Field(RundownLength), "0:29:30");
  EXPECT_EQ(Field(RundownName), kForeignName);
  EXPECT_EQ(Field(RundownDays), "");

  // 修改: the chosen item takes the fields.
  TypeItem("12:05", "25", kForeignName, "1-5");
  Click(RundownChangeButton);
  EXPECT_EQ(Rows()[0], "|12:05:00|0:25:00|" + kForeignName + U8(u8"|一二三四五"));
  EXPECT_EQ(Rows().size(), 3u);

  // 添加: a new row in its place by start.
  TypeItem("6:30", "0:29:30", U8(u8"早间新闻"), "2026-12-24");
  Click(RundownAddButton);
  ASSERT_EQ(Rows().size(), 4u);
  EXPECT_EQ(Rows()[0], U8(u8"|6:30:00|0:29:30|早间新闻|2026-12-24"));
  EXPECT_EQ(window->SelectedRow(RundownList), 0);

  // 删除: the 18:00 row.
  ChooseRow(3);
  Click(RundownDeleteButton);
  EXPECT_EQ(Rows().size(), 3u);
  for (const std::string& row : Rows()) EXPECT_EQ(row.find("18:00:00"), std::string::npos) << row;
  EXPECT_EQ(seenBoxes.size(), 0u) << BoxTexts().front();

  Click(SaveButton);
  ASSERT_EQ(ownerGot.size(), 1u);
  EXPECT_EQ(ownerGot[0].items.size(), 3u);
  // In the file's order: the changed item in place, the deleted one gone, the new one last.
  EXPECT_EQ(ownerGot[0].items[0], At(12, 5, 1500, kForeignName, {Days::Kind::Weekdays, 0x1F, 0, 0, 0}));
  EXPECT_EQ(ownerGot[0].items[1], Day().items[2]);
  EXPECT_EQ(ownerGot[0].items[2], At(6, 30, 1770, U8(u8"早间新闻"), {Days::Kind::Date, 0, 2026, 12, 24}));
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(window->IsVisible());

  // Saved: the next save leaves the rundown to the owner.
  window->SetVisible(true);
  Click(SaveButton);
  EXPECT_EQ(ownerGot.size(), 1u);
  EXPECT_EQ(saves, 2);
}

TEST_F(RundownPageTest, AFieldThatCannotBeReadIsRefusedWithTheReason) {
  window->ShowRundown(Day(), std::nullopt, std::nullopt, "");
  TypeItem("25:00", "30", "x", "");
  Click(RundownAddButton);
  ASSERT_TRUE(PumpUntil([] { return !seenBoxes.empty(); }));
  EXPECT_EQ(Utf8(seenBoxes[0].title), U8(u8"节目单"));
  EXPECT_EQ(Gbk(seenBoxes[0].text), rundown::ParseItem("25:00", "30", "x", "").reason);
  EXPECT_EQ(Rows().size(), 3u);

  // 修改 with nothing chosen says so and changes nothing.
  seenBoxes.clear();
  TypeItem("7:00", "30", "x", "");
  Click(RundownChangeButton);
  ASSERT_TRUE(PumpUntil([] { return !seenBoxes.empty(); }));
  EXPECT_EQ(Gbk(seenBoxes[0].text), "请先在列表中选择要修改的节目。");
  EXPECT_EQ(Rows().size(), 3u);
  Click(SaveButton);
  EXPECT_TRUE(ownerGot.empty()) << "an unchanged page was saved";
}

TEST_F(RundownPageTest, SaveRefusesAnItemItCannotTakeNamingTheLineAndSavesNothing) {
  Rundown broken = Day();
  broken.items[1].lengthSeconds = 0;  // line 3
  window->ShowRundown(broken, std::nullopt, std::nullopt, "");
  TypeItem("20:00", "10", "late", "");
  Click(RundownAddButton);
  window->SelectPage(Pages, static_cast<int>(SettingsPage::Schedule));
  Click(SaveButton);
  ASSERT_TRUE(PumpUntil([] { return !seenBoxes.empty(); }));
  EXPECT_EQ(Utf8(seenBoxes[0].title), U8(u8"无法保存"));
  EXPECT_EQ(Gbk(seenBoxes[0].text), "节目单第3行（12:00:00）：" + rundown::CheckRundown(broken).value_or(rundown::LineProblem{}).reason);
  EXPECT_TRUE(ownerGot.empty());
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(window->IsVisible());
  // On the page, the line's item chosen, for it to be put right.
  EXPECT_EQ(window->SelectedPage(Pages), static_cast<int>(SettingsPage::Rundown));
  EXPECT_EQ(Field(RundownStart), "12:00:00");

  // Put right, it saves.
  seenBoxes.clear();
  Type(RundownLength, "30");
  Click(RundownChangeButton);
  Click(SaveButton);
  ASSERT_EQ(ownerGot.size(), 1u);
  EXPECT_EQ(ownerGot[0].items[1].lengthSeconds, 1800);
  EXPECT_EQ(saves, 1);
}

TEST_F(RundownPageTest, AProblemTheOwnerReturnsIsShownAndNothingIsSaved) {
  window->ShowRundown(Day(), std::nullopt, std::nullopt, "");
  ChooseRow(2);
  Click(RundownDeleteButton);
  ownerAnswer = rundown::LineProblem{2, "无法写入节目单.csv"};
  Click(SaveButton);
  ASSERT_TRUE(PumpUntil([] { return !seenBoxes.empty(); }));
  EXPECT_EQ(Gbk(seenBoxes[0].text), "节目单第2行（12:00:00）：无法写入节目单.csv");
  EXPECT_EQ(ownerGot.size(), 1u);
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(window->IsVisible());
}

TEST_F(RundownPageTest, ImportReadsAGbkFileAndNamesTheLinesItCouldNotRead) {
  window->ShowRundown(Day(), 0, 1, "");
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"\u5bfc\u5165-test.csv";  // 导入-test.csv
  {
    // Narrow literals are GBK: the file as a spreadsheet on a Chinese Windows saves it.
    std::ofstream file(std::filesystem::path(path), std::ios::binary);
    file << "开始,时长,节目名称,日期\r\n"
            "7:00,30,早间新闻,一二三四五\r\n"
            "25:00,30,坏的一行,\r\n"
            "6:00,0:29:30,\"新闻, 天气\",\r\n";
  }
  SetRundownFileChoiceForTesting([path](bool forWriting) -> std::optional<std::wstring> {
    if (forWriting) return std::nullopt;
    return path;
  });
  Click(RundownImportButton);
  ASSERT_TRUE(PumpUntil([] { return !seenBoxes.empty(); })) << "no report of the broken line";
  EXPECT_EQ(Utf8(seenBoxes[0].title), U8(u8"导入"));
  const std::string report = Gbk(seenBoxes[0].text);
  EXPECT_NE(report.find("已导入2个节目"), std::string::npos) << Utf8(seenBoxes[0].text);
  EXPECT_NE(report.find("第3行：开始时间无法识别"), std::string::npos) << Utf8(seenBoxes[0].text);
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        U8(u8"|6:00:00|0:29:30|新闻, 天气|"),
                        U8(u8"|7:00:00|0:30:00|早间新闻|一二三四五"),
                    }));
  DeleteFileW(path.c_str());

  Click(SaveButton);
  ASSERT_EQ(ownerGot.size(), 1u);
  EXPECT_EQ(ownerGot[0].items.size(), 2u);
  EXPECT_EQ(ownerGot[0].items[1].name, U8(u8"新闻, 天气"));
}

TEST_F(RundownPageTest, ExportWritesTheListAsAGbkFileThatReadsBackTheSame) {
  Rundown day = Day();
  day.items[1].name = U8(u8"午间新闻, \"特别\"");
  window->ShowRundown(day, std::nullopt, std::nullopt, "");
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"\u5bfc\u51fa-test.csv";  // 导出-test.csv
  DeleteFileW(path.c_str());
  bool asked = false;
  SetRundownFileChoiceForTesting([path, &asked](bool forWriting) -> std::optional<std::wstring> {
    asked = forWriting;
    return path;
  });
  Click(RundownExportButton);
  const auto exists = [&path] { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; };
  ASSERT_TRUE(PumpUntil(exists));
  EXPECT_TRUE(asked);
  // The file may still be being written.
  std::string bytes;
  ASSERT_TRUE(PumpUntil([&] {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), {});
    return rundown::ReadRundownCsv(bytes, SystemGbkCodec()).rundown.items.size() == 3;
  }));
  EXPECT_EQ(bytes.rfind("开始,时长,节目名称,日期\r\n", 0), 0u) << bytes;
  EXPECT_NE(bytes.find("午间新闻"), std::string::npos) << "not GBK";
  const rundown::CsvRead read = rundown::ReadRundownCsv(bytes, SystemGbkCodec());
  EXPECT_TRUE(read.problems.empty());
  EXPECT_EQ(read.layout.encoding, rundown::CsvEncoding::kGbk);
  EXPECT_EQ(read.rundown, day);
  EXPECT_TRUE(seenBoxes.empty()) << BoxTexts().front();
  DeleteFileW(path.c_str());
}

}  // namespace
}  // namespace vantrel
