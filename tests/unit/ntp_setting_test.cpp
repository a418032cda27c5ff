/*
 * Checks how answers from several NTP servers lead either to a sample the clock may be set from or
 * to a refusal text. NtpOperatorOf names who runs a server, and SameSource uses that name and the
 * endpoint to tell whether two answers are independent. ConfirmingPair picks two prompt answers
 * from different sources, and DecideClockSetting accepts such a pair if the offsets agree.
 * WorthAsking applies the same idea of a source before a query, to skip servers that could not
 * confirm anything. The order of answers matters, since the earliest suitable ones are taken.
 */
#include "timesync/ntp_setting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "timesync/ntp_packet.h"

namespace vantrel {
namespace {

constexpr std::int64_t kMs = kNanosPerMilli;

// A name is reduced to its registered label plus the suffix above it: two labels for ntp.org,
// three where the last two are a registry level such as ac.cn or co.uk. Case and a final dot do
// not count, so NTP.Aliyun.COM. gives aliyun.com. An address stands for itself, in lower case and
// without brackets.
TEST(NtpOperatorOfTest, RegistrableDomainOfANameAndAnAddressItself) {
  const struct {
    const char* host;
    const char* expected;
  } cases[] = {
      {"ntp.aliyun.com", "aliyun.com"},
      {"ntp1.aliyun.com", "aliyun.com"},
      {"time.pool.aliyun.com", "aliyun.com"},
      {"aliyun.com", "aliyun.com"},
      {"NTP.Aliyun.COM.", "aliyun.com"},
      {"cn.pool.ntp.org", "ntp.org"},
      {"time.nist.gov", "nist.gov"},
      {"ntp.example.io", "example.io"},
      // A country's generic second level belongs to its registry.
      {"ntp.ntsc.ac.cn", "ntsc.ac.cn"},
      {"time.example.com.cn", "example.com.cn"},
      {"ntp.example.bj.cn", "example.bj.cn"},
      {"ntp2.example.co.uk", "example.co.uk"},
      {"ntp.example.com.au", "example.com.au"},
      {"localhost", "localhost"},
      {"127.0.0.1", "127.0.0.1"},
      {"203.107.6.88", "203.107.6.88"},
      {"[::1]", "::1"},
      {"2001:DB8::1", "2001:db8::1"},
  };
  for (const auto& c : cases) EXPECT_EQ(NtpOperatorOf(c.host), c.expected) << c.host;
}

TEST(NtpOperatorOfTest, BuiltInListStartsWithOneOperatorAndHoldsOthers) {
  const std::vector<std::string> hosts = SplitServerList(BuiltInNtpServers);
  ASSERT_GE(hosts.size(), 3u);
  // The first two servers are one operator's: the second cannot confirm the
  // first.
  EXPECT_EQ(NtpOperatorOf(hosts[0]), NtpOperatorOf(hosts[1]));
  std::set<std::string> operators;
  for (const std::string& host : hosts) operators.insert(NtpOperatorOf(host));
  EXPECT_EQ(operators, (std::set<std::string>{"aliyun.com", "ntp.org", "ntsc.ac.cn"}));
}

// An answer of the server `host`, asked at `endpoint`.
NtpAnswer Answer(const char* host, std::int64_t offset_ms, std::int64_t delay_ms,
                 const char* endpoint = "") {
  // Takes milliseconds and stores nanoseconds. The empty default endpoint means the address is
  // unknown, which leaves only the operator to compare.
  return {NtpOperatorOf(host), endpoint, {offset_ms * kMs, delay_ms * kMs}};
}
NtpAnswer AnswerNs(const char* host, std::int64_t offset_ns, std::int64_t delay_ns) {
  return {NtpOperatorOf(host), "", {offset_ns, delay_ns}};
}
NtpAnswer Server(const char* host, const char* endpoint) { return Answer(host, 0, 0, endpoint); }

TEST(SameSourceTest, OneOperatorOrOneAddressAndPort) {
  const struct {
    const char* what;
    NtpAnswer a;
    NtpAnswer b;
    bool same;
  } cases[] = {
      {"two names of one operator", Server("ntp.aliyun.com", "203.107.6.88:123"),
       Server("ntp1.aliyun.com", "120.25.115.20:123"), true},
      {"a pool name of the same operator", Server("ntp.aliyun.com", "203.107.6.88:123"),
       Server("time.pool.aliyun.com", "1.2.3.4:123"), true},
      {"two operators", Server("ntp.aliyun.com", "203.107.6.88:123"),
       Server("cn.pool.ntp.org", "5.6.7.8:123"), false},
      {"two operators under one registry level", Server("ntp.ntsc.ac.cn", "1.1.1.1:123"),
       Server("time.other.ac.cn", "2.2.2.2:123"), false},
      {"two operators' names at one address", Server("ntp.example.org", "9.9.9.9:123"),
       Server("time.other.net", "9.9.9.9:123"), true},
      {"one address written out, two ports", Server("127.0.0.1", "127.0.0.1:5001"),
       Server("127.0.0.1", "127.0.0.1:5002"), true},
      {"two addresses written out", Server("127.0.0.1", "127.0.0.1:123"),
       Server("127.0.0.2", "127.0.0.2:123"), false},
      {"addresses unknown, two operators", Server("ntp.aliyun.com", ""),
       Server("cn.pool.ntp.org", ""), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameSource(c.a, c.b), c.same) << c.what;
    EXPECT_EQ(SameSource(c.b, c.a), c.same) << c.what << ", the other way";
  }
}

std::string TooSlow(const char* ms) {
  return std::string(kSyncTooSlowHead) + ms + kSyncTooSlowTail;
}
// Both figures are seconds with three decimals. The gap is rounded up to a millisecond and the
// allowance down, so a gap one nanosecond over 150 ms reads 0.151 against 0.150 rather than as two
// equal numbers, and an allowance of 127.5 ms reads 0.127.
std::string Disagree(const char* gap, const char* allowed) {
  return std::string(kSyncDisagreeHead) + gap + kSyncDisagreeMiddle + allowed + kSyncDisagreeTail;
}

struct DecisionCase {
  const char* what;
  std::vector<NtpAnswer> answers;
  std::optional<std::size_t> set_from;  // the answer the clock is set from
  std::string refusal;                  // otherwise
};

TEST(DecideClockSettingTest, RoundTripsAgreementAndOperators) {
  // The first factor is 64 bits wide so that the whole product is; 157680000000 would overflow a
  // 32-bit int. A year counts as 365 days.
  constexpr std::int64_t kFiveYearsMs = std::int64_t{5} * 31536000 * 1000;
  // The pair compared is the first prompt answer and the next prompt one from another source;
  // prompt means a round trip of at most 250 ms. Offsets may differ by 100 ms plus half the sum of
  // both round trips: with 40 and 60 ms that is 150 ms, so 3250 and 3400 agree. A negative round
  // trip counts as 0; used as -0.5 ms it would cut the allowance to 99.75 ms and refuse a gap of
  // 100 ms. A third answer does not settle a disagreement.
  const DecisionCase cases[] = {
      {"no answer", {}, std::nullopt, kSyncNoAnswerText},
      {"one server only", {Answer("ntp.aliyun.com", 3250, 38)}, std::nullopt, kSyncUnconfirmedText},
      {"one slow server only", {Answer("ntp.aliyun.com", 3250, 300)}, std::nullopt, TooSlow("300")},

      // Round trips: the shorter of the two is set from.
      {"the confirmation's round trip is shorter",
       {Answer("ntp.aliyun.com", 3250, 38), Answer("cn.pool.ntp.org", 3260, 20)},
       1,
       ""},
      {"the first answer's round trip is shorter",
       {Answer("ntp.aliyun.com", 3250, 20), Answer("cn.pool.ntp.org", 3260, 38)},
       0,
       ""},
      {"equal round trips: the first",
       {Answer("ntp.aliyun.com", 3250, 30), Answer("cn.pool.ntp.org", 3260, 30)},
       0,
       ""},
      {"round trip of 250 ms is still prompt",
       {Answer("ntp.aliyun.com", 0, 250), Answer("cn.pool.ntp.org", 0, 250)},
       0,
       ""},
      {"a nanosecond over 250 ms is not set from",
       {AnswerNs("ntp.aliyun.com", 0, 250 * kMs + 1), Answer("cn.pool.ntp.org", 0, 20)},
       std::nullopt,
       TooSlow("251")},
      {"a slow first answer is passed over",
       {Answer("ntp.aliyun.com", 9000, 400), Answer("ntp1.aliyun.com", 3250, 30),
        Answer("cn.pool.ntp.org", 3255, 20)},
       2,
       ""},
      {"a slow confirmation is passed over",
       {Answer("ntp.aliyun.com", 3250, 30), Answer("cn.pool.ntp.org", 9000, 600),
        Answer("ntp.ntsc.ac.cn", 3240, 40)},
       0,
       ""},
      {"the other operator answered slowly only",
       {Answer("ntp.aliyun.com", 3250, 30), Answer("cn.pool.ntp.org", 3250, 900),
        Answer("ntp.ntsc.ac.cn", 3250, 400)},
       std::nullopt,
       TooSlow("400")},
      {"every answer slow: the shortest round trip is told",
       {Answer("ntp.aliyun.com", 0, 300), Answer("cn.pool.ntp.org", 0, 260),
        Answer("ntp.ntsc.ac.cn", 0, 1200)},
       std::nullopt,
       TooSlow("260")},

      // Agreement: 100 ms and half the two round trips.
      {"agree exactly",
       {Answer("ntp.aliyun.com", 3250, 40), Answer("cn.pool.ntp.org", 3250, 60)},
       0,
       ""},
      {"apart by exactly the allowance",
       {Answer("ntp.aliyun.com", 3250, 40), Answer("cn.pool.ntp.org", 3400, 60)},
       0,
       ""},
      {"apart by exactly the allowance the other way",
       {Answer("ntp.aliyun.com", 3250, 60), Answer("cn.pool.ntp.org", 3100, 40)},
       1,
       ""},
      {"a nanosecond over the allowance",
       {Answer("ntp.aliyun.com", 3250, 40), AnswerNs("cn.pool.ntp.org", 3400 * kMs + 1, 60 * kMs)},
       std::nullopt,
       Disagree("0.151", "0.150")},
      {"0.3 s apart on short paths",
       {Answer("ntp.aliyun.com", 3250, 20), Answer("cn.pool.ntp.org", 2950, 20)},
       std::nullopt,
       Disagree("0.300", "0.120")},
      {"0.3 s apart on the longest paths set from",
       {Answer("ntp.aliyun.com", 3250, 250), Answer("cn.pool.ntp.org", 2950, 250)},
       0,
       ""},
      {"either side of zero",
       {Answer("ntp.aliyun.com", -100, 20), Answer("cn.pool.ntp.org", 30, 20)},
       std::nullopt,
       Disagree("0.130", "0.120")},
      {"a round trip a little below zero counts as none",
       {AnswerNs("ntp.aliyun.com", 0, -kMs / 2), Answer("cn.pool.ntp.org", 100, 0)},
       0,
       ""},
      {"five years apart",
       {Answer("ntp.aliyun.com", kFiveYearsMs + 12, 30), Answer("cn.pool.ntp.org", 12, 25)},
       std::nullopt,
       Disagree("157680000.000", "0.127")},
      {"a disagreeing pair is not outvoted by a third",
       {Answer("ntp.aliyun.com", 3250, 20), Answer("cn.pool.ntp.org", 5000, 20),
        Answer("ntp.ntsc.ac.cn", 3250, 20)},
       std::nullopt,
       Disagree("1.750", "0.120")},

      // Operators.
      {"the first two servers of the list: one operator",
       {Answer("ntp.aliyun.com", 3250, 38), Answer("ntp1.aliyun.com", 3250, 20)},
       std::nullopt,
       kSyncSameOperatorText},
      {"the same operator's pool",
       {Answer("ntp.aliyun.com", 3250, 38), Answer("time.pool.aliyun.com", 3250, 20)},
       std::nullopt,
       kSyncSameOperatorText},
      {"the same operator's servers are passed over for another's",
       {Answer("ntp.aliyun.com", 3250, 38), Answer("ntp1.aliyun.com", 3250, 5),
        Answer("ntp.ntsc.ac.cn", 3260, 50)},
       0,
       ""},
      {"two addresses written out",
       {Answer("127.0.0.1", 3250, 38), Answer("127.0.0.2", 3250, 20)},
       1,
       ""},
      {"one address written out twice",
       {Answer("127.0.0.1", 3250, 38), Answer("127.0.0.1", 3250, 20)},
       std::nullopt,
       kSyncSameOperatorText},
      {"two operators' names at one address",
       {Answer("ntp.example.org", 3250, 38, "9.9.9.9:123"),
        Answer("time.other.net", 3250, 20, "9.9.9.9:123")},
       std::nullopt,
       kSyncSameOperatorText},
      {"a slow answer of the same operator",
       {Answer("ntp.aliyun.com", 3250, 600), Answer("ntp1.aliyun.com", 3250, 20)},
       std::nullopt,
       kSyncSameOperatorText},
  };
  // The refusal depends on how far the answers got. A single prompt answer is unconfirmed, and
  // further answers from its own source give the same-operator text, even a slow one. If no answer
  // is prompt, or other sources answered only slowly, the shortest of those slow round trips is
  // reported: with 30 ms from one operator and 900 and 400 ms from two others, that is 400.
  for (const DecisionCase& c : cases) {
    const ClockSettingDecision decision = DecideClockSetting(c.answers);
    if (c.set_from) {
      // ASSERT rather than EXPECT, since the next check dereferences the optional. A failure ends
      // the whole test, so later rows are not run.
      ASSERT_TRUE(decision.set_from.has_value()) << c.what << ": " << decision.refusal;
      // The result is one answer's own sample, not an average: the shorter round trip of the pair,
      // or the first answer on a tie.
      EXPECT_EQ(*decision.set_from, c.answers[*c.set_from].sample) << c.what;
      EXPECT_EQ(decision.refusal, "") << c.what;
    } else {
      EXPECT_FALSE(decision.set_from.has_value()) << c.what;
      EXPECT_EQ(decision.refusal, c.refusal) << c.what;
    }
  }
}

// The pair holds positions in the list, so {1, 3} passes over a 300 ms answer and then a second
// server of the same operator. The round trip decides whether an answer is eligible, not which is
// preferred. Whether the two offsets agree is left to DecideClockSetting.
TEST(ConfirmingPairTest, FirstPromptAnswerAndTheFirstPromptOneOfAnotherSource) {
  const struct {
    const char* what;
    std::vector<NtpAnswer> answers;
    std::optional<NtpAnswerPair> pair;
  } cases[] = {
      {"none", {}, std::nullopt},
      {"one", {Answer("ntp.aliyun.com", 0, 20)}, std::nullopt},
      {"two operators",
       {Answer("ntp.aliyun.com", 0, 20), Answer("cn.pool.ntp.org", 0, 20)},
       NtpAnswerPair{0, 1}},
      {"one operator",
       {Answer("ntp.aliyun.com", 0, 20), Answer("ntp1.aliyun.com", 0, 20)},
       std::nullopt},
      {"past a slow first and the same operator",
       {Answer("cn.pool.ntp.org", 0, 300), Answer("ntp.aliyun.com", 0, 20),
        Answer("ntp1.aliyun.com", 0, 20), Answer("ntp.ntsc.ac.cn", 0, 20)},
       NtpAnswerPair{1, 3}},
      {"past a slow confirmation",
       {Answer("ntp.aliyun.com", 0, 20), Answer("cn.pool.ntp.org", 0, 251),
        Answer("ntp.ntsc.ac.cn", 0, 20)},
       NtpAnswerPair{0, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(ConfirmingPair(c.answers), c.pair) << c.what;
}

// A server is skipped if its endpoint has already answered, promptly or not, or if its operator
// already gave a prompt answer. After a slow answer another server of that operator stays worth
// asking, as it may be prompt. An empty endpoint matches none, so an unresolved name is judged by
// its operator alone.
TEST(WorthAskingTest, NotWhereAnAnswerCameFromNorThePromptAnswersOperator) {
  const std::vector<NtpAnswer> prompt{Answer("ntp.aliyun.com", 0, 20, "203.107.6.88:123")};
  const std::vector<NtpAnswer> slow{Answer("ntp.aliyun.com", 0, 300, "203.107.6.88:123")};
  const struct {
    const char* what;
    const std::vector<NtpAnswer>& answers;
    const char* host;
    const char* endpoint;
    bool worth;
  } cases[] = {
      {"another operator after a prompt answer", prompt, "cn.pool.ntp.org", "5.6.7.8:123", true},
      {"the same operator after a prompt answer", prompt, "ntp1.aliyun.com", "120.25.115.20:123",
       false},
      {"the same operator's pool after a prompt answer", prompt, "time.pool.aliyun.com",
       "1.2.3.4:123", false},
      {"another name at the address that answered", prompt, "ntp.example.org", "203.107.6.88:123",
       false},
      {"the same operator after a slow answer", slow, "ntp1.aliyun.com", "120.25.115.20:123", true},
      {"the address that answered slowly", slow, "ntp.example.org", "203.107.6.88:123", false},
      {"a name that did not resolve", prompt, "cn.pool.ntp.org", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WorthAsking(c.answers, NtpOperatorOf(c.host), c.endpoint), c.worth) << c.what;
  }
  EXPECT_TRUE(WorthAsking({}, "aliyun.com", "203.107.6.88:123"));
}

}  // namespace
}  // namespace vantrel
