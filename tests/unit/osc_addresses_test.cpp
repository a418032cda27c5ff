// The senders allowed to send OSC (OSC来源) and the event targets (事件OSC,
// 事件HTTP): addresses, ranges, lists.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "osc/event_targets.h"
#include "osc/ip_ranges.h"

namespace vantrel::osc {
namespace {

TEST(IpRangesTest, SplitsLists) {
  const struct {
    std::string_view text;
    std::vector<std::string_view> entries;
  } cases[] = {
      {"", {}},
      {" \t, ", {}},
      {"a", {"a"}},
      {"a b", {"a", "b"}},
      {"a,b", {"a", "b"}},
      {" a ,, b\t", {"a", "b"}},
      {"a，b", {"a", "b"}},
      {"a　b，", {"a", "b"}},
      {"a\xA3" "b", {"a\xA3" "b"}},
      {"a;b", {"a;b"}},
  };
  // The full-width comma and space as config.ini holds them (GBK).
  ASSERT_EQ(std::string_view("，"), "\xA3\xAC");
  ASSERT_EQ(std::string_view("　"), "\xA1\xA1");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(SplitList(c.text), c.entries);
  }
}

struct AddressCase {
  const char* text;
  const char* written;  // nullptr: not an address
  bool v4;
};

TEST(IpRangesTest, ReadsAddresses) {
  const AddressCase cases[] = {
      {"127.0.0.1", "127.0.0.1", true},
      {"0.0.0.0", "0.0.0.0", true},
      {"255.255.255.255", "255.255.255.255", true},
      {"192.168.1.20", "192.168.1.20", true},
      {"::1", "::1", false},
      {"::", "::", false},
      {"fe80::1", "fe80::1", false},
      {"FD00:0:0:0:0:0:0:1", "fd00::1", false},
      {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1", false},
      {"2001:db8::", "2001:db8::", false},
      {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8", false},
      {"1::2:3:4:5:6:7", "1:0:2:3:4:5:6:7", false},
      {"::ffff:10.0.0.5", "10.0.0.5", true},
      {"::FFFF:127.0.0.1", "127.0.0.1", true},
      {"0:0:0:0:0:ffff:a00:5", "10.0.0.5", true},
      {"64:ff9b::192.0.2.33", "64:ff9b::c000:221", false},
      {"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304", false},
      {"", nullptr, false},
      {"localhost", nullptr, false},
      {"127.0.0", nullptr, false},
      {"127.0.0.1.1", nullptr, false},
      {"127.0.0.256", nullptr, false},
      {"127.0.0.01", nullptr, false},
      {"127..0.1", nullptr, false},
      {"127.0.0.1 ", nullptr, false},
      {"+1.2.3.4", nullptr, false},
      {"1.2.3.4/8", nullptr, false},
      {"0x7f.0.0.1", nullptr, false},
      {":::", nullptr, false},
      {"1::2::3", nullptr, false},
      {":1", nullptr, false},
      {"1:", nullptr, false},
      {"1:2:3:4:5:6:7", nullptr, false},
      {"1:2:3:4:5:6:7:8:9", nullptr, false},
      {"1::2:3:4:5:6:7:8", nullptr, false},
      {"12345::", nullptr, false},
      {"g::", nullptr, false},
      {"1.2.3.4::", nullptr, false},
      {"::1.2.3", nullptr, false},
      {"fe80::1%eth0", nullptr, false},
      {"[::1]", nullptr, false},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<IpAddress> address = ParseIpAddress(c.text);
    ASSERT_EQ(address.has_value(), c.written != nullptr);
    if (!address) continue;
    EXPECT_EQ(IpAddressText(*address), c.written);
    EXPECT_EQ(address->v4, c.v4);
    EXPECT_EQ(ParseIpAddress(IpAddressText(*address)), address);
  }
  // A zone, as a socket reports a link-local sender, is taken off where allowed.
  EXPECT_EQ(ParseIpAddress("fe80::1%eth0", true), ParseIpAddress("fe80::1"));
  EXPECT_FALSE(ParseIpAddress("fe80::1%", true).has_value());
  EXPECT_FALSE(ParseIpAddress("1.2.3.4%1", true).has_value());
}

struct RangeCase {
  const char* range;
  const char* address;
  bool contains;
};

TEST(IpRangesTest, RangesContainTheirAddresses) {
  const RangeCase cases[] = {
      {"192.168.1.0/24", "192.168.1.0", true},
      {"192.168.1.0/24", "192.168.1.255", true},
      {"192.168.1.0/24", "192.168.2.1", false},
      {"192.168.1.77/24", "192.168.1.3", true},
      {"10.0.0.0/8", "10.255.1.1", true},
      {"10.0.0.0/8", "11.0.0.0", false},
      {"172.16.0.0/12", "172.31.255.255", true},
      {"172.16.0.0/12", "172.32.0.0", false},
      {"10.0.0.5", "10.0.0.5", true},
      {"10.0.0.5", "10.0.0.6", false},
      {"10.0.0.5/32", "10.0.0.5", true},
      {"0.0.0.0/0", "203.0.113.9", true},
      {"0.0.0.0/0", "::2", false},
      {"10.0.0.0/31", "10.0.0.1", true},
      {"10.0.0.0/31", "10.0.0.2", false},
      {"fd00::/8", "fd12:3456::1", true},
      {"fd00::/8", "fe00::1", false},
      {"2001:db8::/33", "2001:db8:7fff::1", true},
      {"2001:db8::/33", "2001:db8:8000::1", false},
      {"::/0", "2001:db8::1", true},
      {"::/0", "10.0.0.1", false},
      {"fe80::1", "fe80::1", true},
      {"fe80::1", "fe80::2", false},
      {"10.0.0.0/8", "::ffff:10.1.2.3", true},
      {"::ffff:10.0.0.0/104", "10.1.2.3", true},
      {"::ffff:10.0.0.0/104", "11.1.2.3", false},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(std::string(c.range) + " " + c.address);
    const std::optional<IpRange> range = ParseIpRange(c.range);
    ASSERT_TRUE(range.has_value());
    const std::optional<IpAddress> address = ParseIpAddress(c.address);
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(range->Contains(*address), c.contains);
  }
  for (const char* bad : {"10.0.0.0/33", "10.0.0.0/", "10.0.0.0/-1", "10.0.0.0/08", "10.0.0.0/8/8",
                          "::/129", "fd00::/x", "::ffff:10.0.0.0/95", "/8", "10.0.0.0/ 8"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseIpRange(bad).has_value());
  }
}

struct SenderCase {
  const char* list;
  const char* sender;
  bool allowed;
};

TEST(IpRangesTest, AllowsLoopbackAndTheListedSenders) {
  const SenderCase cases[] = {
      {"", "127.0.0.1", true},
      {"", "127.8.9.10", true},
      {"", "::1", true},
      {"", "::ffff:127.0.0.1", true},
      {"", "192.168.1.20", false},
      {"", "::2", false},
      {"", "0.0.0.0", false},
      {"192.168.1.20", "192.168.1.20", true},
      {"192.168.1.20", "192.168.1.21", false},
      {"192.168.1.20", "127.0.0.1", true},
      {"192.168.1.20", "::ffff:192.168.1.20", true},
      {"10.0.0.5 192.168.1.0/24", "192.168.1.99", true},
      {"10.0.0.5,192.168.1.0/24", "10.0.0.5", true},
      {"10.0.0.5, 192.168.1.0/24", "10.0.0.6", false},
      {" \t10.0.0.5 ,, fd00::/8 ", "fd00::7", true},
      {"fd00::/8", "fd00::7%3", true},
      {"10.0.0.5，10.0.0.6", "10.0.0.6", true},
      {"localhost", "127.0.0.1", true},
      {"localhost", "10.0.0.1", false},
      {"0.0.0.0/0", "8.8.8.8", true},
      {"0.0.0.0/0", "2001:db8::1", false},
      {"192.168.1.20", "not an address", false},
      {"192.168.1.20", "", false},
  };
  for (const SenderCase& c : cases) {
    SCOPED_TRACE(std::string("[") + c.list + "] " + c.sender);
    const ParsedSenderList parsed = ParseSenderList(c.list);
    ASSERT_TRUE(parsed.list.has_value()) << parsed.badEntry;
    EXPECT_EQ(SenderAllowed(*parsed.list, std::string_view(c.sender)), c.allowed);
  }
}

TEST(IpRangesTest, NamesTheFirstBadSenderEntry) {
  const struct {
    const char* list;
    const char* bad;
  } cases[] = {
      {"10.0.0.5 studio-pc", "studio-pc"},
      {"10.0.0.256", "10.0.0.256"},
      {"10.0.0.0/33, 10.0.0.1", "10.0.0.0/33"},
      {"10.0.0.1;10.0.0.2", "10.0.0.1;10.0.0.2"},
      {"*", "*"},
      {"[::1]", "[::1]"},
      {"fe80::1%eth0", "fe80::1%eth0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const ParsedSenderList parsed = ParseSenderList(c.list);
    EXPECT_FALSE(parsed.list.has_value());
    EXPECT_EQ(parsed.badEntry, c.bad);
    // "保存" refuses the list naming that entry.
    const std::optional<std::string> problem = SenderListProblem(c.list);
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find(std::string("“") + c.bad + "”"), std::string::npos) << *problem;
  }
  EXPECT_EQ(SenderListProblem(""), std::nullopt);
  EXPECT_EQ(SenderListProblem("localhost 192.168.1.0/24，fd00::/8"), std::nullopt);
  const ParsedSenderList same = ParseSenderList("10.0.0.5 10.0.0.5/32 10.0.0.0/8 10.1.2.3/8");
  ASSERT_TRUE(same.list.has_value());
  EXPECT_EQ(same.list->ranges.size(), 2u);
}

struct OscTargetCase {
  const char* text;
  std::optional<OscTarget> target;
};

TEST(EventTargetsTest, ReadsOscTargets) {
  const OscTargetCase cases[] = {
      {"127.0.0.1:9000", OscTarget{"127.0.0.1", 9000}},
      {"lightdesk:53000", OscTarget{"lightdesk", 53000}},
      {"desk-2.studio.local:1", OscTarget{"desk-2.studio.local", 1}},
      {"[::1]:9000", OscTarget{"::1", 9000}},
      {"[fe80::1]:65535", OscTarget{"fe80::1", 65535}},
      {"127.0.0.1", std::nullopt},
      {"127.0.0.1:", std::nullopt},
      {"127.0.0.1:0", std::nullopt},
      {"127.0.0.1:65536", std::nullopt},
      {"127.0.0.1:090000", std::nullopt},
      {"127.0.0.1:+90", std::nullopt},
      {"127.0.0.1:9000:1", std::nullopt},
      {":9000", std::nullopt},
      {"::1:9000", std::nullopt},
      {"[::1]", std::nullopt},
      {"[::1]9000", std::nullopt},
      {"[lightdesk]:9000", std::nullopt},
      {"[::1:9000", std::nullopt},
      {"300.1.1.1:9000", std::nullopt},
      {"-desk:9000", std::nullopt},
      {"desk-:9000", std::nullopt},
      {"desk..local:9000", std::nullopt},
      {"desk_1:9000", std::nullopt},
      {"osc://desk:9000", std::nullopt},
      {"", std::nullopt},
  };
  for (const OscTargetCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseOscTarget(c.text), c.target);
  }
  EXPECT_TRUE(IsValidHost(std::string(63, 'a') + ".b"));
  EXPECT_FALSE(IsValidHost(std::string(64, 'a') + ".b"));
  EXPECT_FALSE(IsValidHost(std::string(254, 'a')));
}

TEST(EventTargetsTest, ReadsOscTargetLists) {
  const ParsedTargets<OscTarget> two = ParseOscTargets("127.0.0.1:9000 lightdesk:53000");
  ASSERT_TRUE(two.targets.has_value());
  EXPECT_EQ(*two.targets,
            (std::vector<OscTarget>{{"127.0.0.1", 9000}, {"lightdesk", 53000}}));
  const ParsedTargets<OscTarget> spaced = ParseOscTargets("  [::1]:9000,\t127.0.0.1:9001 ");
  ASSERT_TRUE(spaced.targets.has_value());
  EXPECT_EQ(spaced.targets->size(), 2u);
  for (const char* empty : {"", "   ", " ,\t"}) {
    const ParsedTargets<OscTarget> none = ParseOscTargets(empty);
    ASSERT_TRUE(none.targets.has_value());
    EXPECT_TRUE(none.targets->empty());
  }
  const ParsedTargets<OscTarget> bad = ParseOscTargets("127.0.0.1:9000 lightdesk 10.0.0.1:1");
  EXPECT_FALSE(bad.targets.has_value());
  EXPECT_EQ(bad.badEntry, "lightdesk");
  EXPECT_FALSE(bad.error.empty());
  std::string many;
  for (std::size_t i = 0; i < kMaxEventTargets; ++i) many += "127.0.0.1:" + std::to_string(9000 + i) + " ";
  EXPECT_TRUE(ParseOscTargets(many).targets.has_value());
  const ParsedTargets<OscTarget> tooMany = ParseOscTargets(many + "127.0.0.1:1");
  EXPECT_FALSE(tooMany.targets.has_value());
  EXPECT_EQ(tooMany.badEntry, "127.0.0.1:1");
}

struct HttpTargetCase {
  const char* url;
  const char* host;  // nullptr: refused
  std::uint16_t port;
  const char* target;
};

TEST(EventTargetsTest, ReadsHttpTargets) {
  const HttpTargetCase cases[] = {
      {"http://127.0.0.1:8080/event?name={event}", "127.0.0.1", 8080, "/event?name={event}"},
      {"http://automation/cue", "automation", 80, "/cue"},
      {"HTTP://Automation.Studio:81", "Automation.Studio", 81, "/"},
      {"http://127.0.0.1", "127.0.0.1", 80, "/"},
      {"http://127.0.0.1?x=1", "127.0.0.1", 80, "/?x=1"},
      {"http://[::1]:9000/a/b", "::1", 9000, "/a/b"},
      {"http://[::1]/", "::1", 80, "/"},
      {"http://h/a%20b?c=d&e=f;g,h:i@j!$'()*+~", "h", 80, "/a%20b?c=d&e=f;g,h:i@j!$'()*+~"},
      {"https://127.0.0.1/", nullptr, 0, nullptr},
      {"ftp://127.0.0.1/", nullptr, 0, nullptr},
      {"127.0.0.1/event", nullptr, 0, nullptr},
      {"http://", nullptr, 0, nullptr},
      {"http:///event", nullptr, 0, nullptr},
      {"http://user:pass@host/", nullptr, 0, nullptr},
      {"http://host/#part", nullptr, 0, nullptr},
      {"http://host/a b", nullptr, 0, nullptr},
      {"http://host/a\"b", nullptr, 0, nullptr},
      {"http://host/a<b>", nullptr, 0, nullptr},
      {"http://host/a\\b", nullptr, 0, nullptr},
      {"http://host/%zz", nullptr, 0, nullptr},
      {"http://host/%4", nullptr, 0, nullptr},
      {"http://host/\xe6\xbc\x94", nullptr, 0, nullptr},
      {"http://host:0/", nullptr, 0, nullptr},
      {"http://host:99999/", nullptr, 0, nullptr},
      {"http://host:/", nullptr, 0, nullptr},
      {"http://{host}/", nullptr, 0, nullptr},
      {"http://::1/", nullptr, 0, nullptr},
      {"http://[::1/", nullptr, 0, nullptr},
      {"http://999.1.1.1/", nullptr, 0, nullptr},
  };
  for (const HttpTargetCase& c : cases) {
    SCOPED_TRACE(c.url);
    const std::optional<HttpTarget> target = ParseHttpTarget(c.url);
    ASSERT_EQ(target.has_value(), c.host != nullptr);
    if (!target) continue;
    EXPECT_EQ(target->url, c.url);
    EXPECT_EQ(target->host, c.host);
    EXPECT_EQ(target->port, c.port);
    EXPECT_EQ(target->target, c.target);
  }
  EXPECT_TRUE(ParseHttpTarget("http://h/" + std::string(kMaxUrlLength - 9, 'a')).has_value());
  EXPECT_FALSE(ParseHttpTarget("http://h/" + std::string(kMaxUrlLength - 8, 'a')).has_value());
}

TEST(EventTargetsTest, ReadsHttpTargetLists) {
  const ParsedTargets<HttpTarget> two =
      ParseHttpTargets("http://127.0.0.1:8080/start http://[::1]:8081/end?x={event}");
  ASSERT_TRUE(two.targets.has_value());
  ASSERT_EQ(two.targets->size(), 2u);
  EXPECT_EQ((*two.targets)[1].target, "/end?x={event}");
  const ParsedTargets<HttpTarget> none = ParseHttpTargets("");
  ASSERT_TRUE(none.targets.has_value());
  EXPECT_TRUE(none.targets->empty());
  const ParsedTargets<HttpTarget> bad = ParseHttpTargets("http://a/ https://b/ http://c/");
  EXPECT_FALSE(bad.targets.has_value());
  EXPECT_EQ(bad.badEntry, "https://b/");
}

}  // namespace
}  // namespace vantrel::osc
