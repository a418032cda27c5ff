// The status line of OSC in on the page "联动": where it listens, why it is
// off or could not be opened, and what it ignored.

#include "osc/osc_status.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/remote_page.h"

namespace vantrel::osc {
namespace {

OscCounts Counts(std::uint64_t senders, std::uint64_t packets, std::uint64_t refused,
                 std::uint64_t failed, std::uint64_t dropped) {
  OscCounts counts;
  counts.ignoredSenders = senders;
  counts.badPackets = packets;
  counts.refused = refused;
  counts.failed = failed;
  counts.dropped = dropped;
  return counts;
}

TEST(OscStatusLineTest, SaysWhereWhyAndWhatWasIgnored) {
  OscCounts handled;  // what went well is not shown
  handled.datagrams = 12;
  handled.handedOver = 12;
  handled.carriedOut = 11;
  handled.releases = 3;
  struct Case {
    const char* name;
    OscInPhase phase;
    int port;
    bool lan;
    int failure;
    const char* badEntry;
    OscCounts counts;
    const char* line;
  } cases[] = {
      {"off", OscInPhase::Off, 9000, false, 0, "", {}, "OSC未开启。"},
      {"this PC", OscInPhase::Open, 9000, false, 0, "", {}, "OSC已开启：UDP 127.0.0.1:9000"},
      {"every interface",
       OscInPhase::Open,
       53000,
       true,
       0,
       "",
       {},
       "OSC已开启：UDP 0.0.0.0:53000（所有网络接口）"},
      {"only what went well", OscInPhase::Open, 9000, false, 0, "", handled,
       "OSC已开启：UDP 127.0.0.1:9000"},
      {"senders ignored", OscInPhase::Open, 9000, true, 0, "", Counts(3, 0, 0, 0, 0),
       "OSC已开启：UDP 0.0.0.0:9000（所有网络接口）\r\n已忽略：非允许来源 3"},
      {"packets ignored", OscInPhase::Open, 9000, false, 0, "", Counts(0, 10000, 0, 0, 0),
       "OSC已开启：UDP 127.0.0.1:9000\r\n已忽略：无效数据包 10000"},
      {"refused and failed messages together", OscInPhase::Open, 9000, false, 0, "",
       Counts(0, 0, 2, 1, 0), "OSC已开启：UDP 127.0.0.1:9000\r\n已忽略：无效消息 3"},
      {"everything", OscInPhase::Open, 9000, false, 0, "", Counts(1, 2, 3, 0, 4),
       "OSC已开启：UDP 127.0.0.1:9000\r\n已忽略：非允许来源 1，无效数据包 2，无效消息 3，过多丢弃 "
       "4"},
      {"port taken",
       OscInPhase::Failed,
       9000,
       false,
       10048,
       "",
       {},
       "无法打开OSC端口 9000：该端口已被其他程序占用。时钟照常运行。"},
      {"port not allowed",
       OscInPhase::Failed,
       80,
       true,
       10013,
       "",
       {},
       "无法打开OSC端口 "
       "80：系统不允许使用该端口（可能已被其他程序独占或为系统保留）。时钟照常运行。"},
      {"port out of range",
       OscInPhase::Failed,
       70000,
       false,
       kFailureUnusablePort,
       "",
       {},
       "无法打开OSC端口 70000：端口号必须是1到65535之间的整数。时钟照常运行。"},
      {"no mailbox",
       OscInPhase::Failed,
       9000,
       false,
       kFailureNoMailbox,
       "",
       {},
       "无法打开OSC端口 9000：程序无法建立接收远程修改的窗口。时钟照常运行。"},
      {"counts of a failed port are not shown", OscInPhase::Failed, 9000, false, 10048, "",
       Counts(1, 1, 1, 1, 1), "无法打开OSC端口 9000：该端口已被其他程序占用。时钟照常运行。"},
      {"sources unreadable",
       OscInPhase::BadSources,
       9000,
       false,
       0,
       "10.0.0.300",
       {},
       "OSC未开启：OSC来源“10.0.0.300”无法识别，请改正后保存。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OscInState state;
    state.phase = c.phase;
    state.port = c.port;
    state.lan = c.lan;
    state.failure = c.failure;
    state.badEntry = c.badEntry;
    state.counts = c.counts;
    EXPECT_EQ(OscStatusLine(state), c.line);
  }
}

}  // namespace
}  // namespace vantrel::osc
