// Alt+Q while a write of config.ini is held up by a slow disk: the clock keeps
// turning while the program waits, the operator is asked whether to wait on
// or quit without what is not written, and the program never ends in the
// middle of a write. This test program starts a copy of itself that runs the
// program with a write held 12 s, and answers its message boxes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "app/application.h"

namespace vantrel {
namespace {

// How long the copy holds its first write, half of it on disk.
constexpr DWORD kHeldMs = 12000;
// How long the test waits for anything, well past the hold.
constexpr DWORD kPatienceMs = 90000;
// The clock window's read-out of the time, as its control id.
constexpr int kBeijingReadoutId = 1000 + static_cast<int>(ClockControl::BeijingReadout);

bool WriteBytes(const std::string& path, const std::string& bytes, DWORD disposition) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  SetFilePointer(file, 0, nullptr, FILE_END);
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size() && FlushFileBuffers(file);
  CloseHandle(file);
  return ok;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The copy: the program, its config.ini written by a step that writes each
// set to VANTREL_TEST_QUIT_FILE as lines, the first set's first half, then
// 12 s, then the rest, as a slow in-place rewrite would. Before it begins a
// set it adds the set's whole text to the file ".expected". Alt+R is pressed
// VANTREL_TEST_QUIT_PRESSES times (the first is held, the others queue
// behind it), then Alt+Q.
TEST(QuitWaitCopy, DISABLED_QuitsWithAWriteHeld) {
  const char* file = std::getenv("VANTREL_TEST_QUIT_FILE");
  const char* presses = std::getenv("VANTREL_TEST_QUIT_PRESSES");
  ASSERT_NE(file, nullptr);
  ASSERT_NE(presses, nullptr);
  const std::string path = file;
  int calls = 0;
  ConfigWriter::WriteStep step = [path, &calls](std::span<const ProfileWrite> writes) {
    std::string text;
    for (const ProfileWrite& w : writes) {
      text += std::string(w.section) + "/" + std::string(w.key) + "=" + w.value + "\r\n";
    }
    if (!WriteBytes(path + ".expected", text, OPEN_ALWAYS)) return false;
    const size_t half = text.size() / 2;
    if (!WriteBytes(path, text.substr(0, half), OPEN_ALWAYS)) return false;
    if (calls++ == 0) Sleep(kHeldMs);
    return WriteBytes(path, text.substr(half), OPEN_ALWAYS);
  };
  ui::InitializeToolkit();
  Application app(std::move(step));
  ASSERT_TRUE(app.Clock().Create(nullptr));
  for (int i = 0; i < std::atoi(presses); ++i) app.NextDayStart();
  app.ConfirmExit();
  // The windows are gone; the program ends when this test returns, the writer's
  // end first.
  EXPECT_EQ(app.Clock().Hwnd(), nullptr);
}

struct WindowSearch {
  DWORD process;
  const wchar_t* className;
  const wchar_t* title;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  wchar_t title[64] = {};
  GetClassNameW(window, name, 64);
  GetWindowTextW(window, title, 64);
  if (owner == search->process && IsWindowVisible(window) &&
      (!search->className || std::wstring(name) == search->className) &&
      std::wstring(title) == search->title) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindWindowOf(DWORD process, const wchar_t* className, const wchar_t* title) {
  WindowSearch search{process, className, title, nullptr};
  EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The text of a window of the copy, asked through its message queue: empty
// when its window thread does not answer within a second.
std::wstring AskedText(HWND window) {
  wchar_t text[64] = {};
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                           1000, &got)) {
    return L"";
  }
  return std::wstring(text, got);
}

const wchar_t kQuitTitle[] = L"\u9000\u51fa\u7a0b\u5e8f";              // 退出程序
const wchar_t kWaitTitle[] = L"\u8bbe\u7f6e\u5c1a\u672a\u4fdd\u5b58";  // 设置尚未保存

struct Outcome {
  DWORD exitCode = STILL_ACTIVE;
  int asked = 0;                    // how often the copy asked to wait on
  std::set<std::wstring> readouts;  // the clock's time shown before it first asked
  std::string file, expected;       // what the copy wrote, and what it meant to
};

// Runs the copy with `presses` presses of Alt+R, answers the quit question
// with OK and each question about the writes with `answer`.
Outcome RunCopy(int presses, WPARAM answer) {
  Outcome outcome;
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH + 1, temp);
  const std::string path = std::string(temp) + "vantrel_quit_" +
                           std::to_string(GetCurrentProcessId()) + "_" + std::to_string(presses);
  DeleteFileA(path.c_str());
  DeleteFileA((path + ".expected").c_str());
  SetEnvironmentVariableA("VANTREL_TEST_QUIT_FILE", path.c_str());
  SetEnvironmentVariableA("VANTREL_TEST_QUIT_PRESSES", std::to_string(presses).c_str());
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(module) +
                         L"\" --gtest_also_run_disabled_tests "
                         L"--gtest_filter=QuitWaitCopy.DISABLED_QuitsWithAWriteHeld";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process));
  if (!process.hProcess) return outcome;

  const DWORD start = GetTickCount();
  bool quitAnswered = false;
  HWND clock = nullptr;
  while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT &&
         GetTickCount() - start < kPatienceMs) {
    if (!clock) clock = FindWindowOf(process.dwProcessId, nullptr, L"Vantrel");
    if (!quitAnswered) {
      if (HWND box = FindWindowOf(process.dwProcessId, L"#32770", kQuitTitle)) {
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        quitAnswered = true;
      }
      continue;
    }
    if (HWND box = FindWindowOf(process.dwProcessId, L"#32770", kWaitTitle)) {
      ++outcome.asked;
      PostMessageW(box, WM_COMMAND, answer, 0);
      // Until it is gone: one answer per box.
      while (IsWindow(box) && GetTickCount() - start < kPatienceMs) Sleep(20);
      continue;
    }
    // While the program waits for the write, before it first asks, its clock
    // answers and turns.
    if (outcome.asked == 0 && clock) {
      if (HWND readout = GetDlgItem(clock, kBeijingReadoutId)) {
        const std::wstring shown = AskedText(readout);
        if (!shown.empty()) outcome.readouts.insert(shown);
      }
    }
  }
  if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
    TerminateProcess(process.hProcess, 99);
  GetExitCodeProcess(process.hProcess, &outcome.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_TRUE(quitAnswered) << "the quit question was not seen";
  outcome.file = ReadBytes(path);
  outcome.expected = ReadBytes(path + ".expected");
  DeleteFileA(path.c_str());
  DeleteFileA((path + ".expected").c_str());
  return outcome;
}

TEST(QuitWaitTest, WaitingOnTheProgramEndsWithTheWriteComplete) {
  const Outcome outcome = RunCopy(1, IDRETRY);
  EXPECT_EQ(outcome.exitCode, 0u);
  EXPECT_GE(outcome.asked, 1) << "the operator was not asked";
  // The read-out turned from second to second in the 5 s before the question
  // (a window thread held by the wait shows one second, maybe two).
  EXPECT_GE(outcome.readouts.size(), 3u)
      << "the clock did not turn while the program waited: " << outcome.readouts.size()
      << " seconds shown";
  ASSERT_FALSE(outcome.expected.empty()) << "nothing was written";
  EXPECT_NE(outcome.expected.find("="), std::string::npos);
  EXPECT_EQ(outcome.file, outcome.expected);
}

TEST(QuitWaitTest, QuittingAnywayFinishesTheWriteUnderWayAndDropsTheQueuedOnes) {
  const Outcome outcome = RunCopy(2, IDCANCEL);
  EXPECT_EQ(outcome.exitCode, 0u);
  EXPECT_EQ(outcome.asked, 1);
  // The first set, held when the operator quit, reached the file whole; the
  // set queued behind it was never begun.
  ASSERT_FALSE(outcome.expected.empty()) << "nothing was written";
  EXPECT_EQ(outcome.file, outcome.expected);
  EXPECT_EQ(std::count(outcome.expected.begin(), outcome.expected.end(), '\n'), 1)
      << outcome.expected;
}

}  // namespace
}  // namespace vantrel
