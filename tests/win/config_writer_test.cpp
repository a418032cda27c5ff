// config.ini's writes off the window thread: the clock keeps turning while a
// write is held up, writes queued meanwhile go together with the newest value
// winning, and a failure comes back to the window thread.

#include "config/config_writer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/application.h"
#include "clock/countdown.h"
#include "clock/date_time.h"
#include "config/config_file.h"
#include "config/profile.h"

namespace vantrel {
namespace {

constexpr DWORD kLongEnoughMs = 10000;

// Runs the window thread's messages until `done` holds, at most kLongEnoughMs.
template <class Done>
bool PumpUntil(Done done) {
  const ULONGLONG end = GetTickCount64() + kLongEnoughMs;
  MSG msg;
  while (!done()) {
    if (GetTickCount64() >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  return true;
}

void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

std::string Line(const ProfileWrite& w) {
  return std::string(w.section) + "/" + std::string(w.key) + "=" + w.value;
}

// A write step that records what it is given and holds the first write until
// the test lets it go.
class HeldWrites {
 public:
  HeldWrites()
      : entered_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        released_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~HeldWrites() {
    SetEvent(released_);
    CloseHandle(entered_);
    CloseHandle(released_);
  }

  ConfigWriter::WriteStep Step() {
    return [this](std::span<const ProfileWrite> writes) {
      {
        std::lock_guard lock(mutex_);
        std::vector<std::string>& call = calls_.emplace_back();
        for (const ProfileWrite& w : writes) call.push_back(Line(w));
      }
      SetEvent(entered_);
      // Never held past the test's own patience.
      WaitForSingleObject(released_, kLongEnoughMs);
      return true;
    };
  }
  bool Entered() const { return WaitForSingleObject(entered_, 0) == WAIT_OBJECT_0; }
  void Release() { SetEvent(released_); }
  // Each write's values as "section/key=value" lines.
  std::vector<std::vector<std::string>> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  HANDLE entered_;
  HANDLE released_;
  std::mutex mutex_;
  std::vector<std::vector<std::string>> calls_;
};

ProfileWrite StartWrite(const std::string& start) { return {"配置项", "开播时间", start}; }
std::string StartLine(const std::string& start) { return Line(StartWrite(start)); }

// One Application per process: its start-up marks the process as the running
// copy.
TEST(ConfigWriterTest, TheClockTurnsWhileAWriteIsHeld) {
  ui::InitializeToolkit();
  HeldWrites held;
  Application app(held.Step());
  ASSERT_TRUE(app.Clock().Create(nullptr));
  const std::string first = NextDayStartTime(app.CurrentSettings().StartTime);

  // Alt+R: the write is queued and held on the writer's thread.
  ULONGLONG pressed = GetTickCount64();
  app.NextDayStart();
  EXPECT_LT(GetTickCount64() - pressed, 200u);
  EXPECT_EQ(app.CurrentSettings().StartTime, first);
  ASSERT_TRUE(PumpUntil([&] { return held.Entered(); }));

  // For more than two seconds of the held write the read-out turns every
  // second, showing the time of the PC clock.
  struct Change {
    ULONGLONG at;
    std::string shown, now, justBefore;
  };
  std::vector<Change> changes;
  std::string last = app.Clock().LabelText(ClockControl::BeijingReadout);
  const ULONGLONG watchEnd = GetTickCount64() + 2600;
  bool pressedAgain = false;
  while (GetTickCount64() < watchEnd) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    PumpPending();
    const std::string shown = app.Clock().LabelText(ClockControl::BeijingReadout);
    if (shown != last) {
      const DateTime now = Now();
      changes.push_back(
          {GetTickCount64(), shown, ClockTickText(now), ClockTickText(AddSeconds(now, -1))});
      last = shown;
    }
    // Two more presses while the first write is held: neither waits for it.
    if (!pressedAgain && changes.size() == 1) {
      pressedAgain = true;
      pressed = GetTickCount64();
      app.NextDayStart();
      app.NextDayStart();
      EXPECT_LT(GetTickCount64() - pressed, 200u);
    }
  }
  ASSERT_GE(changes.size(), 2u);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE("change " + std::to_string(i) + " to " + changes[i].shown);
    EXPECT_TRUE(changes[i].shown == changes[i].now || changes[i].shown == changes[i].justBefore)
        << "at " << changes[i].now;
    if (i > 0) {
      EXPECT_LE(changes[i].at - changes[i - 1].at, 1300u);
    }
  }
  EXPECT_EQ(held.Calls().size(), 1u);

  // Let go: the two presses queued meanwhile go in one write, in order, and
  // the newest start is the one the file gets last.
  held.Release();
  ASSERT_TRUE(PumpUntil([&] { return held.Calls().size() >= 2; }));
  const std::string second = NextDayStartTime(first);
  const std::string third = NextDayStartTime(second);
  const std::vector<std::vector<std::string>> expected = {{StartLine(first)},
                                                          {StartLine(second), StartLine(third)}};
  EXPECT_EQ(held.Calls(), expected);
  EXPECT_EQ(app.CurrentSettings().StartTime, third);

  if (app.Settings()) app.Settings()->Destroy();
  app.Clock().Destroy();
  PumpPending();
}

struct Reports {
  std::vector<std::string> notes;
  std::set<DWORD> threads;
  void Attach(ConfigWriter& writer) {
    writer.onWriteFailed = [this](std::string_view what) {
      notes.emplace_back(what);
      threads.insert(GetCurrentThreadId());
    };
  }
};

bool Fail(std::span<const ProfileWrite>) { return false; }

// A writer whose every write fails, with its reports collected, and a set to write.
struct ConfigWriterFailureTest : testing::Test {
  ConfigWriter writer{L"unused", &Fail};
  Reports reports;
  const std::vector<ProfileWrite> save = {StartWrite("2024/5/1/8/30/0")};
  ConfigWriterFailureTest() { reports.Attach(writer); }
};

// A failed write comes back as a message: reported on the window thread when
// it runs its messages, never on the writer's.
TEST_F(ConfigWriterFailureTest, AFailureIsReportedOnTheWindowThread) {
  writer.Write(save, "参数未能保存");
  ASSERT_TRUE(PumpUntil([&] { return !reports.notes.empty(); }));
  EXPECT_EQ(reports.notes, std::vector<std::string>{"参数未能保存"});
  EXPECT_EQ(reports.threads, std::set<DWORD>{GetCurrentThreadId()});

  // The automatic roll-over's failure is not reported.
  writer.Write(save, "");
  EXPECT_TRUE(writer.Finish());
  PumpPending();
  EXPECT_EQ(reports.notes.size(), 1u);
}

// At the end of the program the queue is finished and a failure reported at
// once, without waiting for the message.
TEST_F(ConfigWriterFailureTest, FinishReportsAFailureAtOnce) {
  writer.Write(save, "开播时间未能保存");
  writer.Write(save, "参数未能保存");
  EXPECT_TRUE(writer.Finish());
  // Both lost, in one report; the messages that follow add none.
  EXPECT_EQ(reports.notes, std::vector<std::string>{"开播时间未能保存，参数未能保存"});
  PumpPending();
  EXPECT_EQ(reports.notes.size(), 1u);
}

// With the real file: the sets reach it in order, and the writer's end waits
// for what is queued.
TEST(ConfigWriterTest, QueuedSetsReachTheFileBeforeTheWriterEnds) {
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  ASSERT_GT(length, 0u);
  const std::wstring folder =
      std::wstring(temp, length) + L"vantrel_writer_" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring path = folder + L"\\config.ini";
  {
    ConfigWriter writer(path);
    const std::vector<ProfileWrite> sets[] = {
        {StartWrite("2024/5/1/8/30/0"), {"配置项", "节目时长", "90"}},
        {StartWrite("2024/5/2/8/30/0")},
        {{"配置项", "节目时长", "45"}},
    };
    for (const auto& set : sets) writer.Write(set);
  }
  std::string bytes;
  EXPECT_TRUE(ReadConfigFile(path, bytes));
  EXPECT_EQ(bytes, "[配置项]\r\n开播时间=2024/5/2/8/30/0\r\n节目时长=45\r\n");
  EXPECT_EQ(GetFileAttributesW((path + L".new").c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(path.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace vantrel
