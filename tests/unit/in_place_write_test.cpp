#include "config/in_place_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace vantrel {
namespace {

// A file on a disk with a limited room, one of whose steps can be made to
// fail. A failing write gets half of its bytes down first, as a write cut off
// by the system can.
class FakeFile : public InPlaceFile {
 public:
  FakeFile(std::string content, std::size_t room, int failingStep)
      : content(std::move(content)), room_(room), failingStep_(failingStep) {}

  bool SetSize(std::uint64_t size) override {
    if (Fails() || size > room_) return false;
    content.resize(static_cast<std::size_t>(size), '\0');
    return true;
  }

  bool WriteAt(std::uint64_t offset, std::string_view bytes) override {
    ++writes;
    const bool fails = Fails();
    const std::size_t start = static_cast<std::size_t>(offset);
    std::size_t end = start + (fails ? bytes.size() / 2 : bytes.size());
    end = std::min(end, room_);
    if (end > start) {
      if (content.size() < end) content.resize(end, '\0');
      content.replace(start, end - start, bytes.substr(0, end - start));
    }
    return !fails && end == start + bytes.size();
  }

  bool Flush() override { return !Fails(); }

  std::string content;
  int steps = 0;
  int writes = 0;

 private:
  bool Fails() { return steps++ == failingStep_; }

  std::size_t room_;
  int failingStep_;
};

constexpr std::size_t kNoLimit = 1 << 20;

struct Rewrite {
  const char* name;
  std::string_view before;
  std::string_view after;
};

const Rewrite kRewrites[] = {
    {"grows", "[配置项]\r\n节目时长=90\r\n",
     "[配置项]\r\n节目时长=90\r\n开播时间=2024/5/1/8/30/0\r\n"},
    {"shrinks", "[配置项]\r\n节目时长=90\r\n开播时间=2024/5/1/8/30/0\r\n",
     "[配置项]\r\n节目时长=5\r\n"},
    {"same length", "[配置项]\r\n节目时长=90\r\n", "[配置项]\r\n节目时长=45\r\n"},
    {"from empty", "", "[配置项]\r\n节目时长=90\r\n"},
    {"to empty", "[配置项]\r\n节目时长=90\r\n", ""},
};

TEST(InPlaceWriteTest, WithoutFailuresTheFileHoldsTheNewContent) {
  for (const Rewrite& r : kRewrites) {
    SCOPED_TRACE(r.name);
    FakeFile file(std::string(r.before), kNoLimit, -1);
    EXPECT_TRUE(RewriteInPlace(file, r.before, r.after));
    EXPECT_EQ(file.content, r.after);
  }
}

// Each step fails in turn: the file then holds its old content, and the
// rewrite says so.
TEST(InPlaceWriteTest, AFailingStepLeavesTheOldContent) {
  for (const Rewrite& r : kRewrites) {
    for (int failing = 0;; ++failing) {
      SCOPED_TRACE(std::string(r.name) + ", step " + std::to_string(failing) + " fails");
      FakeFile file(std::string(r.before), kNoLimit, failing);
      const bool written = RewriteInPlace(file, r.before, r.after);
      if (file.steps <= failing) {  // the rewrite ended before that step
        EXPECT_TRUE(written);
        EXPECT_EQ(file.content, r.after);
        EXPECT_GE(failing, 2);  // at least a write and a flush
        break;
      }
      EXPECT_FALSE(written);
      EXPECT_EQ(file.content, r.before);
    }
  }
}

// A disk with room for the old content but not for the new: the rewrite fails
// before it writes a byte, and the file keeps its old content and length.
TEST(InPlaceWriteTest, AFullDiskFailsBeforeTheOldContentIsTouched) {
  for (const Rewrite& r : kRewrites) {
    for (std::size_t room = r.before.size(); room <= r.after.size() + 2; ++room) {
      SCOPED_TRACE(std::string(r.name) + ", room for " + std::to_string(room) + " bytes");
      FakeFile file(std::string(r.before), room, -1);
      const bool written = RewriteInPlace(file, r.before, r.after);
      if (room >= r.after.size()) {
        EXPECT_TRUE(written);
        EXPECT_EQ(file.content, r.after);
      } else {
        EXPECT_FALSE(written);
        EXPECT_EQ(file.writes, 0);
        EXPECT_EQ(file.content, r.before);
      }
    }
  }
}

// Random contents, a random room no smaller than the old file and a random
// failing step: always the old content or the new one, as the result says.
TEST(InPlaceWriteTest, FuzzedRewritesLeaveTheOldOrTheNewContent) {
  std::mt19937 random(20241214);
  auto text = [&random](std::size_t length) {
    std::string s(length, '\0');
    for (char& c : s) c = static_cast<char>('a' + random() % 26);
    return s;
  };
  for (int trial = 0; trial < 5000; ++trial) {
    const std::string before = text(random() % 64);
    const std::string after = text(random() % 64);
    const std::size_t room = before.size() + random() % 80;
    const int failing = static_cast<int>(random() % 8) - 1;  // -1: none
    SCOPED_TRACE("trial " + std::to_string(trial) + ": " + before + " -> " + after + ", room " +
                 std::to_string(room) + ", failing step " + std::to_string(failing));
    FakeFile file(before, room, failing);
    const bool written = RewriteInPlace(file, before, after);
    EXPECT_EQ(file.content, written ? after : before);
    if (!written) {
      EXPECT_TRUE(failing >= 0 || room < after.size());
    }
  }
}

}  // namespace
}  // namespace vantrel
