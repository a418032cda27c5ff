#include "config/write_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/profile.h"
#include "config/settings.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

constexpr auto kLongEnough = 10s;

// The values of a write as the step saw them; the step's views live only
// as long as the call.
std::string Line(const ProfileWrite& w) {
  return std::string(w.section) + "/" + std::string(w.key) + "=" + w.value;
}

// A file's content written by the queue's thread, one replacement per call;
// the first call can be held until the test lets it go, and calls can be made
// to fail.
class FakeConfig {
 public:
  ConfigWriteQueue::WriteStep Step() {
    return [this](std::span<const ProfileWrite> writes) {
      std::unique_lock lock(mutex_);
      std::vector<std::string>& call = calls.emplace_back();
      for (const ProfileWrite& w : writes) call.push_back(Line(w));
      changed_.notify_all();
      changed_.wait(lock, [this] { return !hold_; });
      if (failing) return false;
      for (const ProfileWrite& w : writes) {
        content = WriteProfileValue(content, w.section, w.key, w.value);
      }
      return true;
    };
  }

  void Hold() {
    std::lock_guard lock(mutex_);
    hold_ = true;
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      hold_ = false;
    }
    changed_.notify_all();
  }
  // Waits until the step has been called `count` times.
  bool WaitForCalls(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kLongEnough, [&] { return calls.size() >= count; });
  }

  // Each write's values as "section/key=value" lines.
  std::vector<std::vector<std::string>> Calls() {
    std::lock_guard lock(mutex_);
    return calls;
  }

  std::string content;
  bool failing = false;
  std::vector<std::vector<std::string>> calls;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool hold_ = false;
};

ProfileWrite Start(std::string value) { return {"配置项", "开播时间", std::move(value)}; }
ProfileWrite Minutes(std::string value) { return {"配置项", "节目时长", std::move(value)}; }

TEST(WriteQueueTest, SetsAreWrittenInTheOrderQueued) {
  FakeConfig file;
  ConfigWriteQueue queue(file.Step(), nullptr);
  const std::vector<ProfileWrite> sets[] = {
      {Start("2024/5/1/8/30/0"), Minutes("90")},
      {Start("2024/5/2/8/30/0")},
      {Minutes("45"), Start("2024/5/3/8/30/0")},
  };
  for (const auto& set : sets) queue.Write(set, "x");
  ASSERT_TRUE(queue.Finish(kLongEnough));
  std::vector<std::string> expected, seen;
  for (const auto& set : sets) {
    for (const ProfileWrite& w : set) expected.push_back(Line(w));
  }
  for (const auto& call : file.Calls()) seen.insert(seen.end(), call.begin(), call.end());
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(ReadProfileValue(file.content, "配置项", "开播时间"), "2024/5/3/8/30/0");
  EXPECT_EQ(ReadProfileValue(file.content, "配置项", "节目时长"), "45");
  EXPECT_TRUE(queue.TakeFailureNotes().empty());
}

// While one write is under way, three more sets queue up: they are written
// together, in order, in one replacement, and the newest value wins.
TEST(WriteQueueTest, SetsQueuedDuringAWriteGoTogetherAndTheNewestWins) {
  FakeConfig file;
  file.Hold();
  ConfigWriteQueue queue(file.Step(), nullptr);
  queue.Write(std::vector{Start("2024/5/1/8/30/0")}, "a");
  ASSERT_TRUE(file.WaitForCalls(1));
  queue.Write(std::vector{Start("2024/5/2/8/30/0"), Minutes("90")}, "b");
  queue.Write(std::vector{Minutes("60")}, "c");
  queue.Write(std::vector{Start("2024/5/4/8/30/0")}, "d");
  EXPECT_FALSE(queue.Finish(50ms));  // the first write is still held
  file.Release();
  ASSERT_TRUE(queue.Finish(kLongEnough));
  const std::vector<std::vector<std::string>> expected = {
      {Line(Start("2024/5/1/8/30/0"))},
      {Line(Start("2024/5/2/8/30/0")), Line(Minutes("90")), Line(Minutes("60")),
       Line(Start("2024/5/4/8/30/0"))},
  };
  EXPECT_EQ(file.Calls(), expected);
  EXPECT_EQ(file.content, "[配置项]\r\n开播时间=2024/5/4/8/30/0\r\n节目时长=60\r\n");
}

// A failed write leaves the notes of the sets it carried, once each and in
// order; a set with no note fails without one; the wake-up comes once per
// failed write that has something to report.
TEST(WriteQueueTest, FailuresLeaveTheirNotes) {
  FakeConfig file;
  file.failing = true;
  file.Hold();
  std::mutex mutex;
  int wakeUps = 0;
  ConfigWriteQueue queue(file.Step(), [&] {
    std::lock_guard lock(mutex);
    ++wakeUps;
  });
  queue.Write(std::vector{Start("2024/5/1/8/30/0")}, "");  // the automatic roll-over
  ASSERT_TRUE(file.WaitForCalls(1));
  queue.Write(std::vector{Start("2024/5/2/8/30/0")}, "开播时间未能保存");
  queue.Write(std::vector{Minutes("60")}, "参数未能保存");
  queue.Write(std::vector{Start("2024/5/3/8/30/0")}, "开播时间未能保存");
  file.Release();
  ASSERT_TRUE(queue.Finish(kLongEnough));
  EXPECT_EQ(queue.TakeFailureNotes(),
            (std::vector<std::string>{"开播时间未能保存", "参数未能保存"}));
  EXPECT_TRUE(queue.TakeFailureNotes().empty());
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(wakeUps, 1);
  }
  EXPECT_EQ(file.content, "");

  // A silent failure alone leaves nothing to report.
  queue.Write(std::vector{Start("2024/5/4/8/30/0")}, "");
  ASSERT_TRUE(queue.Finish(kLongEnough));
  EXPECT_TRUE(queue.TakeFailureNotes().empty());
  std::lock_guard lock(mutex);
  EXPECT_EQ(wakeUps, 1);
}

// The queue's end writes what is still queued before it returns.
TEST(WriteQueueTest, TheEndWritesWhatIsQueued) {
  FakeConfig file;
  file.Hold();
  {
    ConfigWriteQueue queue(file.Step(), nullptr);
    queue.Write(std::vector{Start("2024/5/1/8/30/0")}, "");
    ASSERT_TRUE(file.WaitForCalls(1));
    queue.Write(std::vector{Minutes("90")}, "");
    file.Release();
  }
  EXPECT_EQ(file.Calls().size(), 2u);
  EXPECT_EQ(file.content, "[配置项]\r\n开播时间=2024/5/1/8/30/0\r\n节目时长=90\r\n");
}

// Quitting without waiting: the sets not begun are dropped, the write under
// way goes on, and the queue's end waits for it however long it is held past
// the end's own wait, so that the process never ends in the middle of it.
TEST(WriteQueueTest, AbandonDropsTheQueuedSetsAndTheEndWaitsForTheWriteUnderWay) {
  FakeConfig file;
  file.Hold();
  std::thread releaser;
  {
    ConfigWriteQueue queue(file.Step(), nullptr);
    queue.Write(std::vector{Start("2024/5/1/8/30/0")}, "");
    ASSERT_TRUE(file.WaitForCalls(1));
    queue.Write(std::vector{Minutes("90")}, "");
    queue.Write(std::vector{Minutes("45")}, "");
    EXPECT_EQ(queue.Abandon(), 2u);
    EXPECT_FALSE(queue.Finish(0ms));  // the held write is still under way
    releaser = std::thread([&file] {
      std::this_thread::sleep_for(ConfigWriteQueue::kExitWait + 1s);
      file.Release();
    });
  }
  EXPECT_EQ(file.Calls().size(), 1u);
  EXPECT_EQ(file.content, "[配置项]\r\n开播时间=2024/5/1/8/30/0\r\n");
  releaser.join();
}

// The caller's names need not outlive the call.
TEST(WriteQueueTest, QueuedSetsKeepTheirOwnNames) {
  FakeConfig file;
  file.Hold();
  ConfigWriteQueue queue(file.Step(), nullptr);
  queue.Write(std::vector{Start("2024/5/1/8/30/0")}, "");
  ASSERT_TRUE(file.WaitForCalls(1));
  {
    std::string section = "显示区域", key = "左边";
    queue.Write(std::vector<ProfileWrite>{{section, key, "-1920"}}, "");
    section.assign(section.size(), 'x');
    key.assign(key.size(), 'y');
  }
  file.Release();
  ASSERT_TRUE(queue.Finish(kLongEnough));
  EXPECT_EQ(ReadProfileValue(file.content, "显示区域", "左边"), "-1920");
}

}  // namespace
// Whole files go in the queue's order between value sets: values queued
// before a file are written before it, values after it after it, and each
// file's outcome is left under its number; files dropped at Abandon fail.
TEST(WriteQueueTest, WholeFilesKeepTheirPlaceAndReportTheirOutcome) {
  FakeConfig file;
  file.Hold();
  std::mutex mutex;
  std::vector<std::string> order;  // what the queue's thread wrote, in turn
  bool failNext = false;
  int wakeUps = 0;
  ConfigWriteQueue::FileStep fileStep = [&](const std::wstring& path, std::string_view bytes) {
    std::lock_guard lock(mutex);
    order.push_back("file " + std::string(path.begin(), path.end()) + ":" + std::string(bytes));
    return !std::exchange(failNext, false);
  };
  ConfigWriteQueue queue(
      [&](std::span<const ProfileWrite> writes) {
        {
          std::lock_guard lock(mutex);
          for (const ProfileWrite& w : writes) order.push_back(Line(w));
        }
        return file.Step()(writes);
      },
      [&] {
        std::lock_guard lock(mutex);
        ++wakeUps;
      },
      fileStep);
  queue.Write(std::vector{Start("2024/5/1/8/30/0")}, "");
  ASSERT_TRUE(file.WaitForCalls(1));
  // Queued while the first write is held: they make one batch.
  queue.Write(std::vector{Minutes("90")}, "");
  const std::uint64_t first = queue.WriteFile(L"a.csv", "one");
  queue.Write(std::vector{Minutes("45")}, "");
  const std::uint64_t second = queue.WriteFile(L"a.csv", "two");
  EXPECT_NE(first, second);
  file.Release();
  ASSERT_TRUE(queue.Finish(kLongEnough));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<std::string>{Line(Start("2024/5/1/8/30/0")),
                                               Line(Minutes("90")), "file a.csv:one",
                                               Line(Minutes("45")), "file a.csv:two"}));
    EXPECT_GE(wakeUps, 1);
    failNext = true;
  }
  EXPECT_EQ(queue.TakeFileResults(), (std::vector<ConfigWriteQueue::FileResult>{
                                         {first, true}, {second, true}}));
  EXPECT_TRUE(queue.TakeFileResults().empty());

  const std::uint64_t failed = queue.WriteFile(L"a.csv", "three");
  ASSERT_TRUE(queue.Finish(kLongEnough));
  EXPECT_EQ(queue.TakeFileResults(),
            (std::vector<ConfigWriteQueue::FileResult>{{failed, false}}));

  // Dropped before it began: its outcome is a failure.
  file.Hold();
  queue.Write(std::vector{Minutes("30")}, "");
  ASSERT_TRUE(file.WaitForCalls(4));
  const std::uint64_t dropped = queue.WriteFile(L"a.csv", "four");
  EXPECT_EQ(queue.Abandon(), 1u);
  file.Release();
  ASSERT_TRUE(queue.Finish(kLongEnough));
  EXPECT_EQ(queue.TakeFileResults(),
            (std::vector<ConfigWriteQueue::FileResult>{{dropped, false}}));
  std::lock_guard lock(mutex);
  EXPECT_EQ(order.back(), Line(Minutes("30")));
}

}  // namespace vantrel
