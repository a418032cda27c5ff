#include "timesync/ntp_client.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The fake servers are built into this test program only.
#include "tests/support/fake_ntp_server.cpp"

namespace vantrel {
namespace {

using testing_support::Answering;
using testing_support::AnsweringAt;
using testing_support::FakeNtpServers;
using testing_support::FakeReply;
using testing_support::FakeServerScript;
using testing_support::Kissing;
using testing_support::Silent;

// How far each fake server's clock runs ahead of this machine's, in ms; each
// answer is known by its offset.
constexpr std::int64_t kFirstAhead = 2 * 3600 * 1000 + 500;
constexpr std::int64_t kSecondAhead = -(5 * 3600 * 1000 + 250);
constexpr std::int64_t kThirdAhead = 45;
constexpr const char* kFailureShown = "1970-1-1 0:0:0:0";

// An NTP exchange places the server's clock within half the round trip of
// the measured offset, however the trip splits into the two ways.
::testing::AssertionResult OffsetIs(const NtpResult& result, std::int64_t ahead_ms) {
  if (!result.answered) return ::testing::AssertionFailure() << "no answer";
  const double measured_ms = static_cast<double>(result.sample.offset_ns) / kNanosPerMilli;
  const double delay_ms = static_cast<double>(result.sample.delay_ns) / kNanosPerMilli;
  if (std::abs(measured_ms - static_cast<double>(ahead_ms)) <= delay_ms / 2 + 0.01) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "offset " << measured_ms << " ms, round trip " << delay_ms
                                       << " ms, expected " << ahead_ms;
}

// Under Wine on a busy machine a loopback datagram may wait many milliseconds
// for its receiver to be scheduled, on either way. Such a wait lengthens the
// round trip by its whole and moves the offset by at most half of it, so of a
// few exchanges the one with the shortest round trip counts, and its excess
// over the path's own round trip widens the bound on the offset by half. On a
// quiet machine the excess is well under a millisecond.
constexpr int kTries = 6;
// A round trip longer than the path's by more than this is no exchange with
// the fake server but a fault.
// Generous, for a loaded machine: the fault it must catch is the server's
// holding time counted into the round trip (150 ms in a case below).
constexpr double kMaxExcessMs = 100;

// The transmit time of a request the fake server received.
NtpTime TransmitOf(const std::vector<std::uint8_t>& request) {
  NtpTimestamp transmit{};
  std::copy_n(request.begin() + 40, 8, transmit.begin());
  return NtpTimeOf(transmit);
}

// How long after the first request to server `a` the first request to server
// `b` went out, by the transmit times they carry. A client that waits out a
// server's second makes this at least kNtpReceiveTimeoutMs by construction,
// however fast or slow the machine.
double RequestGapMs(const FakeNtpServers& fake, std::size_t a, std::size_t b) {
  const auto first = fake.Requests(a);
  const auto second = fake.Requests(b);
  if (first.empty() || second.empty()) return -1e18;
  return static_cast<double>(NanosBetween(TransmitOf(second[0]), TransmitOf(first[0]))) /
         kNanosPerMilli;
}

std::int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

FakeServerScript Replying(std::int64_t ahead_ms, std::vector<FakeReply> replies) {
  FakeServerScript script;
  script.ahead_ms = ahead_ms;
  script.replies = std::move(replies);
  return script;
}

FakeReply Tampered(std::function<void(NtpPacket&)> tamper) {
  FakeReply reply;
  reply.tamper = std::move(tamper);
  return reply;
}

FakeReply Cut(std::size_t length) {
  FakeReply reply;
  reply.length = length;
  return reply;
}

FakeReply FromOtherPort() {
  FakeReply reply;
  reply.from_other_port = true;
  return reply;
}

FakeReply After(std::uint32_t delay_ms, FakeReply reply = {}) {
  reply.delay_ms = delay_ms;
  reply.outward_ms = delay_ms / 2;
  return reply;
}

// A server whose answer says it was sent `seconds` after the request arrived
// (the receive time stays right).
FakeReply SentLater(std::uint32_t seconds) {
  return Tampered([seconds](NtpPacket& p) {
    std::uint32_t sent = (std::uint32_t{p[40]} << 24) | (std::uint32_t{p[41]} << 16) |
                         (std::uint32_t{p[42]} << 8) | std::uint32_t{p[43]};
    sent += seconds;
    for (int i = 0; i < 4; ++i) p[40 + i] = static_cast<std::uint8_t>(sent >> (24 - 8 * i));
  });
}

constexpr std::uint32_t kFiveYears = 5 * 365 * 86400;

// An answer stamped as held `held_ms` at the server, sent at once.
FakeReply Held(std::int32_t held_ms) {
  FakeReply reply;
  reply.held_ms = held_ms;
  return reply;
}

NtpResult Query(const FakeNtpServers& fake, std::set<NtpServer>& out_of_use,
                const std::atomic<bool>* stop = nullptr) {
  return QueryBeijingTime(fake.Servers(), out_of_use, stop);
}

NtpResult Query(const FakeNtpServers& fake) {
  std::set<NtpServer> out_of_use;
  return Query(fake, out_of_use);
}

TEST(NtpServerListTest, ProgramAsksTheBuiltInServersOnPort123) {
  const std::vector<NtpServer> servers = BuiltInServers();
  const std::vector<std::string> hosts = SplitServerList(BuiltInNtpServers);
  ASSERT_EQ(servers.size(), 11u);
  for (std::size_t i = 0; i < servers.size(); ++i) {
    EXPECT_EQ(servers[i].host, hosts[i]);
    EXPECT_EQ(servers[i].port, 123);
  }
  EXPECT_EQ(NtpServersFrom("127.0.0.1\r\n\r\n127.0.0.2", 5123),
            (std::vector<NtpServer>{{"127.0.0.1", 5123, {}}, {"127.0.0.2", 5123, {}}}));
  EXPECT_EQ(OperatorOf(servers[0]), "aliyun.com");
  EXPECT_EQ(OperatorOf({"ntp.ntsc.ac.cn", 123, {}}), "ntsc.ac.cn");
  EXPECT_EQ(OperatorOf({"127.0.0.1", 123, "example.org"}), "example.org");
}

TEST(ResolveHostAddressTest, DottedQuadsResolveToThemselves) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  EXPECT_EQ(ResolveHostAddress("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(ResolveHostAddress("127.0.0.2"), "127.0.0.2");
  WSACleanup();
}

TEST(QueryBeijingTimeTest, FirstAnswerIsTakenAndShiftedToBeijing) {
  FakeNtpServers fake({Answering(kFirstAhead), Answering(kSecondAhead)});
  ASSERT_TRUE(fake.Ready());
  const std::uint64_t before = GetTickCount64();
  const UnixNanos asked = ReadUtcClock();
  const NtpResult result = Query(fake);
  const UnixNanos answered = ReadUtcClock();
  EXPECT_TRUE(result.answered);
  EXPECT_TRUE(OffsetIs(result, kFirstAhead));
  // Our clock on arrival plus the offset, plus eight hours.
  const std::int64_t ahead_ns = kFirstAhead * kNanosPerMilli;
  const std::int64_t half_trip = result.sample.delay_ns / 2 + kNanosPerMilli;
  const UnixNanos shown_utc =
      *UnixNanosOf(result.beijing) - std::int64_t{8} * 3600 * kNanosPerSecond;
  EXPECT_GE(shown_utc, asked + ahead_ns - half_trip);
  EXPECT_LE(shown_utc, answered + ahead_ns + half_trip);
  EXPECT_EQ(result.beijing.day_of_week, 0);
  EXPECT_GE(result.received_ms, before);
  EXPECT_LE(result.received_ms, GetTickCount64());
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 0}));
}

TEST(QueryBeijingTimeTest, RequestIsTheClientHeaderAndTheUtcClockWhenSent) {
  FakeNtpServers fake({Answering(kFirstAhead)});
  ASSERT_TRUE(fake.Ready());
  const UnixNanos before = ReadUtcClock();
  Query(fake);
  const UnixNanos after = ReadUtcClock();
  const auto requests = fake.Requests(0);
  ASSERT_EQ(requests.size(), 1u);
  const std::vector<std::uint8_t>& request = requests[0];
  ASSERT_EQ(request.size(), 48u);
  EXPECT_EQ(request[0], 0x1B);
  for (std::size_t i = 1; i < 40; ++i) EXPECT_EQ(request[i], 0) << "octet " << i;
  // Random bits below 16 microseconds.
  const UnixNanos sent = UnixNanosFromNtpTime(TransmitOf(request), ProgramBuildTime());
  EXPECT_GE(sent, before - 16000);
  EXPECT_LE(sent, after + 16000);
}

TEST(QueryBeijingTimeTest, EveryRequestCarriesATransmitTimeOfItsOwn) {
  // The same server three times over: the first two attempts go unanswered.
  FakeServerScript script;
  script.ahead_ms = kThirdAhead;
  script.by_request = {{}, {}, {FakeReply{}}};
  FakeNtpServers fake({script});
  ASSERT_TRUE(fake.Ready());
  const std::vector<NtpServer> servers(3, fake.Server(0));
  std::set<NtpServer> out_of_use;
  const NtpResult result = QueryBeijingTime(servers, out_of_use);
  EXPECT_TRUE(OffsetIs(result, kThirdAhead));
  const auto requests = fake.Requests(0);
  ASSERT_EQ(requests.size(), 3u);
  const std::set<NtpTime> transmits{TransmitOf(requests[0]), TransmitOf(requests[1]),
                                    TransmitOf(requests[2])};
  EXPECT_EQ(transmits.size(), 3u);
  // Each is the clock at its own sending, after the second the one before
  // was given.
  EXPECT_GE(NanosBetween(TransmitOf(requests[1]), TransmitOf(requests[0])), 950 * kNanosPerMilli);
  EXPECT_GE(NanosBetween(TransmitOf(requests[2]), TransmitOf(requests[1])), 950 * kNanosPerMilli);
}

TEST(QueryBeijingTimeTest, LateReplyToAnEarlierAttemptOnTheSameServerIsNotTaken) {
  // Two names of one server: the first attempt is answered only after its
  // second has run out, while the second attempt waits; then the second is
  // answered.
  FakeServerScript script;
  script.ahead_ms = kThirdAhead;
  script.by_request = {{[] {
                         FakeReply late;
                         late.delay_ms = 1150;
                         // 2^28 s (8.5 years) later: believable, but unmistakable.
                         late.tamper = [](NtpPacket& p) {
                           p[32] = static_cast<std::uint8_t>(p[32] + 0x10);
                           p[40] = static_cast<std::uint8_t>(p[40] + 0x10);
                         };
                         return late;
                       }()},
                       {[] {
                         FakeReply prompt;
                         prompt.delay_ms = 400;
                         prompt.outward_ms = 200;
                         return prompt;
                       }()}};
  FakeNtpServers fake({script});
  ASSERT_TRUE(fake.Ready());
  const std::vector<NtpServer> servers(2, fake.Server(0));
  std::set<NtpServer> out_of_use;
  const auto start = std::chrono::steady_clock::now();
  const NtpResult result = QueryBeijingTime(servers, out_of_use);
  const std::int64_t took = MillisecondsSince(start);
  // Taken, the late reply would show as an offset of years.
  EXPECT_TRUE(OffsetIs(result, kThirdAhead));
  EXPECT_GE(took, 1350);
  EXPECT_EQ(fake.RequestCounts(), std::vector<int>{2});
}

struct MeasureCase {
  const char* name;
  std::int64_t ahead_ms;
  std::uint32_t outward_ms;
  std::int32_t held_ms;
  std::uint32_t backward_ms;
  double expected_offset_ms;  // what an NTP exchange can tell
  double expected_delay_ms;
};

void PrintTo(const MeasureCase& c, std::ostream* os) { *os << c.name; }

class MeasureTest : public testing::TestWithParam<MeasureCase> {};

// Over loopback the exchange itself takes well under a millisecond.
TEST_P(MeasureTest, OffsetAndRoundTripWithinTwoMilliseconds) {
  const MeasureCase& c = GetParam();
  FakeReply reply;
  reply.outward_ms = c.outward_ms;
  reply.held_ms = c.held_ms;
  reply.delay_ms = static_cast<std::uint32_t>(c.outward_ms + c.held_ms + c.backward_ms);
  FakeNtpServers fake({Replying(c.ahead_ms, {reply})});
  ASSERT_TRUE(fake.Ready());
  NtpResult result;
  for (int i = 0; i < kTries; ++i) {
    const NtpResult next = Query(fake);
    ASSERT_TRUE(next.answered);
    if (i == 0 || next.sample.delay_ns < result.sample.delay_ns) result = next;
  }
  const double delay_ms = static_cast<double>(result.sample.delay_ns) / kNanosPerMilli;
  const double excess_ms = std::max(0.0, delay_ms - c.expected_delay_ms);
  std::printf("round trip %.3f ms, %.3f ms over the path's\n", delay_ms, excess_ms);
  EXPECT_GE(delay_ms, c.expected_delay_ms - 2.0);
  EXPECT_LE(excess_ms, kMaxExcessMs);
  EXPECT_NEAR(static_cast<double>(result.sample.offset_ns) / kNanosPerMilli, c.expected_offset_ms,
              2.0 + excess_ms / 2);
}

const MeasureCase kMeasureCases[] = {
    {"Symmetric", 3250, 40, 0, 40, 3250, 80},
    {"SymmetricServerHoldsIt", 3250, 40, 150, 40, 3250, 80},
    {"ServerBehind", -1750, 10, 0, 10, -1750, 20},
    // The exchange cannot see the asymmetry: the offset is out by half of it.
    {"AsymmetricSlowWayOut", 3250, 70, 5, 10, 3250 + 30, 80},
    {"AsymmetricSlowWayBack", 3250, 10, 5, 70, 3250 - 30, 80},
};

INSTANTIATE_TEST_SUITE_P(FakeServer, MeasureTest, testing::ValuesIn(kMeasureCases),
                         [](const testing::TestParamInfo<MeasureCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(QueryBeijingTimeTest, ServerTimeBeforeTheBuildOrFiftyYearsOnIsNotBelieved) {
  const struct {
    const char* what;
    TimeRecord utc;
  } cases[] = {
      {"1968", MakeTimeRecord(1968, 6, 1, 0, 0, 0)},
      {"2104", MakeTimeRecord(2104, 1, 1, 0, 0, 0)},
      {"the unix epoch", MakeTimeRecord(1970, 1, 1, 0, 0, 0)},
      {"a year before the build",
       UtcRecordOf(ProgramBuildTime() - 365LL * 86400 * kNanosPerSecond)},
  };
  for (const auto& c : cases) {
    FakeNtpServers fake({AnsweringAt(c.utc), Answering(kSecondAhead)});
    ASSERT_TRUE(fake.Ready());
    const NtpResult result = Query(fake);
    EXPECT_TRUE(OffsetIs(result, kSecondAhead)) << c.what;
    EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1})) << c.what;
    // Its answer was the server's word: no need to wait out its second.
    EXPECT_LT(RequestGapMs(fake, 0, 1), kNtpReceiveTimeoutMs) << c.what;

    FakeNtpServers alone({AnsweringAt(c.utc)});
    ASSERT_TRUE(alone.Ready());
    const NtpResult none = Query(alone);
    EXPECT_FALSE(none.answered) << c.what;
    EXPECT_EQ(none.beijing, NtpFailureTime()) << c.what;
  }
}

TEST(QueryBeijingTimeTest, OnlyTheTransmitTimeUnbelievableIsEnough) {
  FakeNtpServers fake({Replying(kFirstAhead, {Tampered([](NtpPacket& p) {
                                  const NtpTimestamp year_1968{0x80, 0, 0, 0, 0, 0, 0, 0};
                                  std::copy(year_1968.begin(), year_1968.end(), p.begin() + 40);
                                })}),
                       Answering(kSecondAhead)});
  ASSERT_TRUE(fake.Ready());
  EXPECT_TRUE(OffsetIs(Query(fake), kSecondAhead));
}

TEST(QueryBeijingTimeTest, SilentServerIsGivenASecondThenTheNextIsAsked) {
  FakeNtpServers fake({Silent(), Answering(kSecondAhead), Answering(kThirdAhead)});
  ASSERT_TRUE(fake.Ready());
  const auto start = std::chrono::steady_clock::now();
  const NtpResult result = Query(fake);
  const std::int64_t took = MillisecondsSince(start);
  EXPECT_TRUE(OffsetIs(result, kSecondAhead));
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1, 0}));
  EXPECT_GE(took, 950);
  // The second request is stamped when it is sent, a second after the first:
  // one second, not two.
  EXPECT_GE(RequestGapMs(fake, 0, 1), 950);
  EXPECT_LT(RequestGapMs(fake, 0, 1), 2 * kNtpReceiveTimeoutMs - 100);
}

TEST(QueryBeijingTimeTest, NoAnswerGivesTheFailureTimeAfterAskingEveryServerOnce) {
  FakeNtpServers fake({Silent(), Silent()});
  ASSERT_TRUE(fake.Ready());
  const auto start = std::chrono::steady_clock::now();
  const NtpResult result = Query(fake);
  const std::int64_t took = MillisecondsSince(start);
  EXPECT_FALSE(result.answered);
  EXPECT_EQ(result.beijing, NtpFailureTime());
  EXPECT_EQ(FormatTimeWithMillis(result.beijing), kFailureShown);
  EXPECT_EQ(result.sample, NtpSample{});
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1}));
  // A second for each, not two.
  EXPECT_GE(took, 1900);
  EXPECT_GE(RequestGapMs(fake, 0, 1), 950);
  EXPECT_LT(RequestGapMs(fake, 0, 1), 2 * kNtpReceiveTimeoutMs - 100);
}

struct BadReplyCase {
  const char* name;
  FakeReply reply;
};

void PrintTo(const BadReplyCase& c, std::ostream* os) { *os << c.name; }

void SetMode(NtpPacket& p, int mode) { p[0] = static_cast<std::uint8_t>((p[0] & ~7) | mode); }
void SetVersion(NtpPacket& p, int version) {
  p[0] = static_cast<std::uint8_t>((p[0] & ~(7 << 3)) | (version << 3));
}
void SetKiss(NtpPacket& p, std::string_view code) {
  p[1] = 0;
  std::copy_n(code.begin(), 4, p.begin() + 12);
}

const BadReplyCase kBadReplies[] = {
    {"TenOctets", Cut(10)},
    {"ElevenOctets", Cut(11)},
    {"FortySevenOctets", Cut(47)},
    {"OriginNotOurTransmitTime", Tampered([](NtpPacket& p) { p[31] ^= 1; })},
    {"ClientMode", Tampered([](NtpPacket& p) { SetMode(p, 3); })},
    {"BroadcastMode", Tampered([](NtpPacket& p) { SetMode(p, 5); })},
    {"Version0", Tampered([](NtpPacket& p) { SetVersion(p, 0); })},
    {"Version5", Tampered([](NtpPacket& p) { SetVersion(p, 5); })},
    {"Stratum16", Tampered([](NtpPacket& p) { p[1] = 16; })},
    {"ClockNotSynchronised", Tampered([](NtpPacket& p) { p[0] |= 0xC0; })},
    {"ZeroReceiveTime", Tampered([](NtpPacket& p) { std::fill_n(p.begin() + 32, 8, 0); })},
    {"ZeroTransmitTime", Tampered([](NtpPacket& p) { std::fill_n(p.begin() + 40, 8, 0); })},
    {"KissInit", Tampered([](NtpPacket& p) { SetKiss(p, "INIT"); })},
    {"SentFromAnotherPort", FromOtherPort()},
    // The server cannot answer before it was asked, nor hold the answer longer
    // than the whole exchange took.
    {"TransmitFiveYearsAfterReceive", SentLater(kFiveYears)},
    {"TransmitASecondAfterReceive", SentLater(1)},
    {"TransmitBeforeReceive", Held(-1)},
    {"TransmitLongBeforeReceive", Held(-700)},
    {"HeldLongerThanTheRoundTrip", Held(150)},
};

class BadReplyTest : public testing::TestWithParam<BadReplyCase> {};

TEST_P(BadReplyTest, IsRejectedAndTheNextServerAnswers) {
  FakeNtpServers fake({Replying(kFirstAhead, {GetParam().reply}), Answering(kSecondAhead)});
  ASSERT_TRUE(fake.Ready());
  const NtpResult result = Query(fake);
  EXPECT_TRUE(result.answered);
  EXPECT_TRUE(OffsetIs(result, kSecondAhead));
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1}));
}

INSTANTIATE_TEST_SUITE_P(EveryCheck, BadReplyTest, testing::ValuesIn(kBadReplies),
                         [](const testing::TestParamInfo<BadReplyCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(QueryBeijingTimeTest, LateAnswerOfAnEarlierServerIsNotTaken) {
  {
    // The first server's answer arrives while the second is being waited for.
    FakeNtpServers fake({Answering(kFirstAhead, 1150), Answering(kSecondAhead, 400)});
    ASSERT_TRUE(fake.Ready());
    const NtpResult result = Query(fake);
    EXPECT_TRUE(result.answered);
    EXPECT_TRUE(OffsetIs(result, kSecondAhead));
  }
  {
    FakeNtpServers fake({Answering(kFirstAhead, 1150), Silent()});
    ASSERT_TRUE(fake.Ready());
    const NtpResult result = Query(fake);
    EXPECT_FALSE(result.answered);
    EXPECT_EQ(result.beijing, NtpFailureTime());
    EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1}));
  }
}

TEST(QueryBeijingTimeTest, StrayDatagramsDoNotEndTheWaitForTheRealAnswer) {
  FakeNtpServers fake({Replying(kFirstAhead, {Tampered([](NtpPacket& p) { p[30] ^= 0x80; }),
                                              FromOtherPort(), Cut(10), After(300)}),
                       Answering(kSecondAhead)});
  ASSERT_TRUE(fake.Ready());
  const auto start = std::chrono::steady_clock::now();
  const NtpResult result = Query(fake);
  const std::int64_t took = MillisecondsSince(start);
  EXPECT_TRUE(result.answered);
  // The real answer ended the wait: after its second had run out the first
  // server's answer would count for nothing and the second server be asked.
  EXPECT_TRUE(OffsetIs(result, kFirstAhead));
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 0}));
  EXPECT_GE(took, 280);
}

TEST(QueryBeijingTimeTest, UnusableAnswerToOurRequestMovesOnWithoutWaitingOutTheSecond) {
  FakeNtpServers fake({Replying(kFirstAhead, {Tampered([](NtpPacket& p) { p[1] = 16; })}),
                       Answering(kSecondAhead)});
  ASSERT_TRUE(fake.Ready());
  const NtpResult result = Query(fake);
  EXPECT_LT(RequestGapMs(fake, 0, 1), kNtpReceiveTimeoutMs);
  EXPECT_TRUE(OffsetIs(result, kSecondAhead));
}

TEST(QueryBeijingTimeTest, KissOfDeathTakesTheServerOutOfUseOnlyForRateDenyAndRestrict) {
  const struct {
    const char* code;
    bool dropped;
  } cases[] = {{"RATE", true}, {"DENY", true}, {"RSTR", true}, {"INIT", false}, {"STEP", false}};
  for (const auto& c : cases) {
    FakeNtpServers fake({Kissing(c.code), Answering(kSecondAhead)});
    ASSERT_TRUE(fake.Ready());
    std::set<NtpServer> out_of_use;
    const NtpResult first = Query(fake, out_of_use);
    EXPECT_TRUE(OffsetIs(first, kSecondAhead)) << c.code;
    EXPECT_EQ(out_of_use.contains(fake.Server(0)), c.dropped) << c.code;
    EXPECT_FALSE(out_of_use.contains(fake.Server(1))) << c.code;

    const NtpResult second = Query(fake, out_of_use);
    EXPECT_TRUE(OffsetIs(second, kSecondAhead)) << c.code;
    EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{c.dropped ? 1 : 2, 2})) << c.code;
  }
}

TEST(QueryBeijingTimeTest, KissForSomeoneElsesRequestIsNotObeyed) {
  FakeReply forged = Tampered([](NtpPacket& p) {
    SetKiss(p, "DENY");
    p[27] ^= 0x10;  // origin
  });
  FakeNtpServers fake({Replying(kFirstAhead, {forged}), Answering(kSecondAhead)});
  ASSERT_TRUE(fake.Ready());
  std::set<NtpServer> out_of_use;
  const NtpResult result = Query(fake, out_of_use);
  EXPECT_TRUE(OffsetIs(result, kSecondAhead));
  EXPECT_TRUE(out_of_use.empty());
}

NtpResult Confirmed(std::span<const NtpServer> servers) {
  std::set<NtpServer> out_of_use;
  const std::atomic<bool> confirm{true};
  return QueryBeijingTime(servers, out_of_use, nullptr, &confirm);
}

// The last answer of a query that went on for a second one, in the terms of
// OffsetIs: none when there is only the first.
NtpResult ConfirmationOf(const NtpResult& result) {
  NtpResult confirmation;
  confirmation.answered = result.answers.size() >= 2;
  if (confirmation.answered) confirmation.sample = result.answers.back().sample;
  return confirmation;
}

TEST(QueryBeijingTimeTest, AskedToConfirmGoesOnToTheNextServerForASecondAnswer) {
  FakeNtpServers fake({Silent(), Answering(kSecondAhead), Silent(), Answering(kThirdAhead),
                       Answering(kFirstAhead)});
  ASSERT_TRUE(fake.Ready());
  const NtpResult result = Confirmed(fake.Servers());
  EXPECT_TRUE(result.confirming);
  // The first answer is the one shown.
  EXPECT_TRUE(OffsetIs(result, kSecondAhead));
  EXPECT_TRUE(OffsetIs(ConfirmationOf(result), kThirdAhead));
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1, 1, 1, 0}));

  // Without being asked, the first answer ends the query.
  FakeNtpServers plain({Answering(kSecondAhead), Answering(kThirdAhead)});
  ASSERT_TRUE(plain.Ready());
  const NtpResult single = Query(plain);
  EXPECT_TRUE(OffsetIs(single, kSecondAhead));
  EXPECT_FALSE(single.confirming);
  EXPECT_EQ(single.answers.size(), 1u);
  EXPECT_EQ(plain.RequestCounts(), (std::vector<int>{1, 0}));
}

TEST(QueryBeijingTimeTest, ConfirmationComesFromAnotherAddressOnly) {
  FakeNtpServers fake({Answering(kSecondAhead), Answering(kThirdAhead)});
  ASSERT_TRUE(fake.Ready());
  // The first server's address again, under the same name or another one:
  // it is not asked a second time.
  const std::vector<NtpServer> servers{
      fake.Server(0), fake.Server(0), {"localhost", fake.Server(0).port, {}}, fake.Server(1)};
  const NtpResult result = Confirmed(servers);
  EXPECT_TRUE(OffsetIs(result, kSecondAhead));
  EXPECT_TRUE(OffsetIs(ConfirmationOf(result), kThirdAhead));
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1}));

  const NtpResult alone = Confirmed(std::vector<NtpServer>(3, fake.Server(0)));
  EXPECT_TRUE(OffsetIs(alone, kSecondAhead));
  EXPECT_TRUE(alone.confirming);
  EXPECT_EQ(alone.answers.size(), 1u);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{2, 1}));
}

// A server's script as one of `operator_name`'s servers.
FakeServerScript Of(std::string operator_name, FakeServerScript script) {
  script.operator_name = std::move(operator_name);
  return script;
}

TEST(QueryBeijingTimeTest, ConfirmationComesFromAnotherOperatorOnly) {
  // The first two servers are one operator's.
  FakeNtpServers fake({Of("aliyun.com", Answering(kSecondAhead)),
                       Of("aliyun.com", Answering(kFirstAhead)), Answering(kThirdAhead)});
  ASSERT_TRUE(fake.Ready());
  const NtpResult result = Confirmed(fake.Servers());
  EXPECT_TRUE(OffsetIs(result, kSecondAhead));
  ASSERT_EQ(result.answers.size(), 2u);
  EXPECT_EQ(result.answers[0].operator_name, "aliyun.com");
  EXPECT_EQ(result.answers[1].operator_name, "fake3.test");
  EXPECT_TRUE(OffsetIs(ConfirmationOf(result), kThirdAhead));
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 0, 1}));
}

TEST(QueryBeijingTimeTest, OperatorOfAServerWithoutOneIsItsNameOrWrittenAddress) {
  FakeNtpServers fake({Answering(kSecondAhead), Answering(kFirstAhead), Answering(kThirdAhead)});
  ASSERT_TRUE(fake.Ready());
  // The first two written as one address: one operator, whatever the port.
  const std::vector<NtpServer> servers{{"127.0.0.1", fake.Server(0).port, {}},
                                       {"127.0.0.1", fake.Server(1).port, {}},
                                       {"localhost", fake.Server(2).port, {}}};
  const NtpResult result = Confirmed(servers);
  EXPECT_TRUE(OffsetIs(result, kSecondAhead));
  ASSERT_EQ(result.answers.size(), 2u);
  EXPECT_EQ(result.answers[0].operator_name, "127.0.0.1");
  EXPECT_EQ(result.answers[1].operator_name, "localhost");
  EXPECT_TRUE(OffsetIs(ConfirmationOf(result), kThirdAhead));
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 0, 1}));
}

TEST(QueryBeijingTimeTest, AnswersTooSlowToSetFromAreShownAndPassedOver) {
  // Round trips of 300 and 400 ms; the other answers are prompt.
  FakeNtpServers fake({Answering(kFirstAhead, 300), Answering(kSecondAhead),
                       Answering(kFirstAhead, 400), Answering(kThirdAhead),
                       Answering(kThirdAhead)});
  ASSERT_TRUE(fake.Ready());
  const NtpResult result = Confirmed(fake.Servers());
  // The first answer is the one shown, however slow.
  EXPECT_TRUE(OffsetIs(result, kFirstAhead));
  EXPECT_GE(result.sample.delay_ns, 300 * kNanosPerMilli);
  ASSERT_EQ(result.answers.size(), 4u);
  EXPECT_GE(result.answers[2].sample.delay_ns, 400 * kNanosPerMilli);
  EXPECT_EQ(ConfirmingPair(result.answers), (NtpAnswerPair{1, 3}));
  EXPECT_TRUE(OffsetIs(ConfirmationOf(result), kThirdAhead));
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1, 1, 1, 0}));
}

TEST(QueryBeijingTimeTest, ConfirmationPassesTheSameChecks) {
  FakeNtpServers fake({Answering(kSecondAhead), Replying(kFirstAhead, {SentLater(kFiveYears)}),
                       Replying(kFirstAhead, {Held(-1)}), Answering(kThirdAhead)});
  ASSERT_TRUE(fake.Ready());
  const NtpResult result = Confirmed(fake.Servers());
  EXPECT_TRUE(OffsetIs(result, kSecondAhead));
  EXPECT_TRUE(OffsetIs(ConfirmationOf(result), kThirdAhead));
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1, 1, 1}));
}

TEST(QueryBeijingTimeTest, StopEndsTheQueryWithoutAnAnswer) {
  FakeNtpServers fake({Silent(), Answering(kSecondAhead)});
  ASSERT_TRUE(fake.Ready());
  std::set<NtpServer> out_of_use;
  std::atomic<bool> stop{true};
  EXPECT_FALSE(Query(fake, out_of_use, &stop).answered);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{0, 0}));

  stop = false;
  std::thread stopper([&stop] {
    Sleep(200);
    stop = true;
  });
  const auto start = std::chrono::steady_clock::now();
  const NtpResult result = Query(fake, out_of_use, &stop);
  const std::int64_t took = MillisecondsSince(start);
  stopper.join();
  EXPECT_FALSE(result.answered);
  EXPECT_EQ(result.beijing, NtpFailureTime());
  // Not at the end of the silent server's second.
  EXPECT_LT(took, kNtpReceiveTimeoutMs - 100);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 0}));
}

// A message-only window that counts the results posted to it.
class ResultWindow {
 public:
  static constexpr UINT kMessage = WM_APP + 17;

  ResultWindow() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"VantrelNtpResultWindow";
    RegisterClassW(&window_class);
    hwnd_ = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                            nullptr, window_class.hInstance, nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~ResultWindow() { DestroyWindow(hwnd_); }
  ResultWindow(const ResultWindow&) = delete;
  ResultWindow& operator=(const ResultWindow&) = delete;

  HWND Hwnd() const { return hwnd_; }
  int Received() const { return received_; }

  // Runs this thread's messages until `count` results have arrived in all or
  // `timeout_ms` has passed.
  void Pump(int count, DWORD timeout_ms) {
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    for (;;) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      const ULONGLONG now = GetTickCount64();
      if (received_ >= count || now >= deadline) return;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    }
  }

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<ResultWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == kMessage && self != nullptr) {
      ++self->received_;
      return 0;
    }
    return DefWindowProcW(hwnd, message, wp, lp);
  }

  HWND hwnd_ = nullptr;
  int received_ = 0;
};

TEST(NtpServiceTest, PostsTheResultToTheWindowWithoutBlockingTheCaller) {
  FakeNtpServers fake({Silent(), Answering(kSecondAhead)});
  ASSERT_TRUE(fake.Ready());
  ResultWindow window;
  ASSERT_NE(window.Hwnd(), nullptr);
  NtpService service(fake.Servers());

  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(service.StartQuery(window.Hwnd(), ResultWindow::kMessage));
  // The query takes at least the silent server's second.
  EXPECT_LT(MillisecondsSince(start), kNtpReceiveTimeoutMs - 100);
  EXPECT_TRUE(service.Running());
  EXPECT_FALSE(service.TakeResult().has_value());

  window.Pump(1, 5000);
  ASSERT_EQ(window.Received(), 1);
  EXPECT_FALSE(service.Running());
  const std::optional<NtpResult> result = service.TakeResult();
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->answered);
  EXPECT_FALSE(result->set_clock);
  EXPECT_TRUE(OffsetIs(*result, kSecondAhead));
  // Handed over once.
  EXPECT_FALSE(service.TakeResult().has_value());
}

TEST(NtpServiceTest, StartDuringARunningQueryStartsNothing) {
  // Two silent servers first: the query runs for two seconds before its
  // first answer, far longer than the test takes to click.
  FakeNtpServers fake({Silent(), Silent(), Answering(kSecondAhead)});
  ASSERT_TRUE(fake.Ready());
  ResultWindow window;
  NtpService service(fake.Servers());

  ASSERT_TRUE(service.StartQuery(window.Hwnd(), ResultWindow::kMessage));
  Sleep(100);
  EXPECT_FALSE(service.StartQuery(window.Hwnd(), ResultWindow::kMessage));
  // A click meanwhile is served by the running query.
  EXPECT_FALSE(service.StartQuery(window.Hwnd(), ResultWindow::kMessage, true));
  window.Pump(1, 5000);
  window.Pump(2, 400);
  EXPECT_EQ(window.Received(), 1);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1, 1}));
  std::optional<NtpResult> result = service.TakeResult();
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->set_clock);
  // The click came before the first answer: the query looked for a second.
  EXPECT_TRUE(result->confirming);
  EXPECT_TRUE(OffsetIs(*result, kSecondAhead));

  // Once it has ended, the next query starts.
  ASSERT_TRUE(service.StartQuery(window.Hwnd(), ResultWindow::kMessage));
  window.Pump(2, 5000);
  EXPECT_EQ(window.Received(), 2);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{2, 2, 2}));
  result = service.TakeResult();
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->set_clock);
  EXPECT_FALSE(result->confirming);
}

TEST(NtpServiceTest, QueryForTheClockSeeksASecondAnswer) {
  FakeNtpServers fake({Answering(kSecondAhead), Answering(kThirdAhead), Answering(kFirstAhead)});
  ASSERT_TRUE(fake.Ready());
  ResultWindow window;
  NtpService service(fake.Servers());
  ASSERT_TRUE(service.StartQuery(window.Hwnd(), ResultWindow::kMessage, true));
  window.Pump(1, 5000);
  ASSERT_EQ(window.Received(), 1);
  const std::optional<NtpResult> result = service.TakeResult();
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->set_clock);
  EXPECT_TRUE(OffsetIs(*result, kSecondAhead));
  EXPECT_TRUE(OffsetIs(ConfirmationOf(*result), kThirdAhead));
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1, 0}));
}

TEST(NtpServiceTest, DestroyingDuringAQueryStopsItQuietly) {
  FakeNtpServers fake({Silent(), Silent(), Silent()});
  ASSERT_TRUE(fake.Ready());
  ResultWindow window;
  std::optional<NtpService> service(std::in_place, fake.Servers());
  ASSERT_TRUE(service->StartQuery(window.Hwnd(), ResultWindow::kMessage));
  Sleep(200);
  const auto start = std::chrono::steady_clock::now();
  service.reset();
  // Well before the query's three seconds, and the two that destruction waits
  // at most.
  EXPECT_LT(MillisecondsSince(start), 1500);
  window.Pump(1, 1500);
  EXPECT_EQ(window.Received(), 0);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 0, 0}));
}

TEST(NtpServiceTest, KissOfDeathKeepsTheServerOutForLaterQueries) {
  FakeNtpServers fake({Kissing("RATE"), Answering(kSecondAhead)});
  ASSERT_TRUE(fake.Ready());
  ResultWindow window;
  NtpService service(fake.Servers());
  EXPECT_TRUE(service.ServersOutOfUse().empty());

  ASSERT_TRUE(service.StartQuery(window.Hwnd(), ResultWindow::kMessage));
  window.Pump(1, 5000);
  ASSERT_EQ(window.Received(), 1);
  EXPECT_EQ(service.ServersOutOfUse(), std::vector<NtpServer>{fake.Server(0)});

  ASSERT_TRUE(service.StartQuery(window.Hwnd(), ResultWindow::kMessage));
  window.Pump(2, 5000);
  ASSERT_EQ(window.Received(), 2);
  const std::optional<NtpResult> result = service.TakeResult();
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(OffsetIs(*result, kSecondAhead));
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 2}));
}

// The UTC instant a Beijing label text stands for.
UnixNanos UtcOfBeijingText(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d:%d", &year, &month, &day, &hour, &minute,
                  &second, &ms) != 7) {
    return 0;
  }
  const std::optional<UnixNanos> beijing =
      UnixNanosOf(MakeTimeRecord(year, month, day, hour, minute, second, ms));
  return beijing ? *beijing - std::int64_t{8} * 3600 * kNanosPerSecond : 0;
}

// The offset in a measurement text, in milliseconds.
double OffsetMsOfText(const std::string& text) {
  const std::string head = "本机偏差 ";
  if (text.rfind(head, 0) != 0) return 1e18;
  // The text shows how far the PC is off, the opposite of the offset.
  return -std::stod(text.substr(head.size())) * 1000;
}

// The round trip in a measurement text, in milliseconds.
int RoundTripMsOfText(const std::string& text) {
  const std::string head = "往返 ";
  const std::size_t at = text.find(head);
  return at == std::string::npos ? -1 : std::stoi(text.substr(at + head.size()));
}

double Ms(std::int64_t ns) { return static_cast<double>(ns) / kNanosPerMilli; }

class TimePageClockTest : public testing::Test {
 protected:
  struct Setting {
    TimeRecord utc;
    UnixNanos called_at;
  };

  TimePageClock::ClockSetter Recorder(bool accepted = true) {
    return [this, accepted](const TimeRecord& utc) {
      settings_.push_back({utc, ReadUtcClock()});
      return accepted;
    };
  }
  TimePageClock::Teller Listener() {
    return [this](const std::string& text) { told_.push_back(text); };
  }
  std::unique_ptr<TimePageClock> Clock(const FakeNtpServers& fake, bool accepted = true) {
    return std::make_unique<TimePageClock>(window_.Hwnd(), ResultWindow::kMessage, fake.Servers(),
                                           Recorder(accepted), Listener());
  }
  // Clicks "NTP校时" and handles the result.
  void Sync(TimePageClock& clock) {
    const int before = window_.Received();
    clock.SyncPcClock();
    window_.Pump(before + 1, 5000);
    ASSERT_EQ(window_.Received(), before + 1);
    clock.OnResult();
  }
  // What the page's labels show now, read by the tick of a hidden page, which
  // never asks the servers. The first tick of a page in view would start a
  // query of its own (the page has just come into view), and whether that
  // query's request went out before the clock is destroyed would be a race
  // with its worker thread.
  static TimePageClock::Texts Shown(TimePageClock& clock) { return clock.Tick(false); }

  ResultWindow window_;
  std::vector<Setting> settings_;
  std::vector<std::string> told_;
};

TEST_F(TimePageClockTest, AsksWhenShownAndShowsOurClockPlusTheOffset) {
  FakeNtpServers fake({Answering(kSecondAhead, 30)});
  ASSERT_TRUE(fake.Ready());
  const std::unique_ptr<TimePageClock> clock = Clock(fake);

  // Hidden: nothing is asked, and the labels keep their creation text.
  TimePageClock::Texts texts = clock->Tick(false);
  EXPECT_FALSE(texts.beijing.has_value());
  EXPECT_FALSE(texts.sample.has_value());
  window_.Pump(1, 300);
  EXPECT_EQ(window_.Received(), 0);
  EXPECT_EQ(fake.RequestCounts(), std::vector<int>{0});

  // Shown: asks, and still shows nothing until the answer is in.
  texts = clock->Tick(true);
  EXPECT_FALSE(texts.beijing.has_value());
  EXPECT_FALSE(texts.sample.has_value());
  window_.Pump(1, 5000);
  ASSERT_EQ(window_.Received(), 1);
  clock->OnResult();

  const UnixNanos before = ReadUtcClock();
  texts = clock->Tick(true);
  const UnixNanos after = ReadUtcClock();
  ASSERT_TRUE(texts.beijing.has_value());
  ASSERT_TRUE(texts.sample.has_value());
  // Within half the round trip of the server's clock, and the millisecond the
  // label drops.
  const int trip = RoundTripMsOfText(*texts.sample);
  EXPECT_GE(trip, 30) << *texts.sample;
  const double slack = trip / 2.0 + 1.5;
  const std::int64_t ahead = kSecondAhead * kNanosPerMilli;
  const UnixNanos shown = UtcOfBeijingText(*texts.beijing);
  EXPECT_GE(Ms(shown - before - ahead), -slack) << *texts.beijing;
  EXPECT_LE(Ms(shown - after - ahead), slack) << *texts.beijing;
  EXPECT_NEAR(OffsetMsOfText(*texts.sample), static_cast<double>(kSecondAhead), slack)
      << *texts.sample;

  // Runs on with the PC clock: by as much as the clock moved between the two
  // ticks, give or take the millisecond each label drops.
  Sleep(300);
  const UnixNanos before_later = ReadUtcClock();
  const std::string later = *clock->Tick(true).beijing;
  const UnixNanos after_later = ReadUtcClock();
  const double moved = Ms(UtcOfBeijingText(later) - shown);
  EXPECT_GE(moved, Ms(before_later - after) - 1.0) << *texts.beijing << " " << later;
  EXPECT_LE(moved, Ms(after_later - before) + 1.0) << *texts.beijing << " " << later;
  EXPECT_GE(moved, 299.0) << *texts.beijing << " " << later;

  // No second query while the page stays in view within the minute.
  for (int i = 0; i < 5; ++i) clock->Tick(true);
  window_.Pump(2, 300);
  EXPECT_EQ(fake.RequestCounts(), std::vector<int>{1});

  // Shown again after being hidden: asks again.
  clock->Tick(false);
  clock->Tick(true);
  window_.Pump(2, 5000);
  EXPECT_EQ(window_.Received(), 2);
  EXPECT_EQ(fake.RequestCounts(), std::vector<int>{2});
  EXPECT_TRUE(settings_.empty());
  EXPECT_TRUE(told_.empty());
}

TEST_F(TimePageClockTest, NoAnswerShowsTheFailureTimeAndNoAnswer) {
  FakeNtpServers fake({Silent()});
  ASSERT_TRUE(fake.Ready());
  const std::unique_ptr<TimePageClock> clock = Clock(fake);
  clock->Tick(true);
  window_.Pump(1, 5000);
  ASSERT_EQ(window_.Received(), 1);
  clock->OnResult();
  const TimePageClock::Texts texts = clock->Tick(true);
  EXPECT_EQ(texts.beijing, std::string(kFailureShown));
  EXPECT_EQ(texts.sample, std::string("无应答"));
  EXPECT_TRUE(told_.empty());
}

// The PC's zone is set by the TZ variable under Wine; the time set is UTC in
// every zone.
TEST_F(TimePageClockTest, SyncSetsTheClockToTrueUtcToTheMillisecond) {
  TIME_ZONE_INFORMATION zone{};
  GetTimeZoneInformation(&zone);
  std::printf("PC zone: UTC%+ld min\n", -zone.Bias);
  const struct {
    const char* what;
    std::int64_t ahead_ms;
    std::uint32_t delay_ms;
  } cases[] = {{"3.250 s behind, 80 ms away", 3250, 80},
               {"1.5 s ahead, 20 ms away", -1500, 20},
               {"8 hours behind", 8 * 3600 * 1000, 10}};
  for (const auto& c : cases) {
    // Two servers that agree.
    FakeNtpServers fake({Answering(c.ahead_ms, c.delay_ms), Answering(c.ahead_ms, c.delay_ms)});
    ASSERT_TRUE(fake.Ready());
    // A click each time, each its own query; the one with the shortest round
    // trip counts.
    std::optional<Setting> best;
    int best_trip = 0;
    for (int i = 0; i < kTries; ++i) {
      settings_.clear();
      const std::unique_ptr<TimePageClock> clock = Clock(fake);
      Sync(*clock);
      ASSERT_EQ(settings_.size(), 1u) << c.what;
      EXPECT_TRUE(told_.empty()) << c.what;
      const std::string sample = *Shown(*clock).sample;
      // The page now counts the PC clock as stepped.
      EXPECT_NEAR(OffsetMsOfText(sample), 0.0, 1.0) << c.what;
      const int trip = RoundTripMsOfText(sample);
      if (!best || trip < best_trip) {
        best = settings_[0];
        best_trip = trip;
      }
    }
    const double excess_ms = std::max(0, best_trip - static_cast<int>(c.delay_ms)) + 0.5;
    std::printf("%s: round trip %d ms\n", c.what, best_trip);
    EXPECT_LE(excess_ms, kMaxExcessMs) << c.what;
    // True UTC is the fake server's clock: ours plus ahead_ms.
    const UnixNanos truth = best->called_at + c.ahead_ms * kNanosPerMilli;
    EXPECT_NEAR(Ms(*UnixNanosOf(best->utc) - truth), 0.0, 5.0 + excess_ms / 2)
        << c.what << ": set " << FormatTimeWithMillis(best->utc) << ", true "
        << FormatTimeWithMillis(UtcRecordOf(truth)) << ", round trip " << best_trip << " ms";
  }
}

TEST_F(TimePageClockTest, SyncWithoutAnswerSetsNothingAndTellsTheOperator) {
  FakeNtpServers fake({Silent(), Silent()});
  ASSERT_TRUE(fake.Ready());
  const std::unique_ptr<TimePageClock> clock = Clock(fake);
  Sync(*clock);
  EXPECT_TRUE(settings_.empty());
  EXPECT_EQ(told_, std::vector<std::string>{kSyncNoAnswerText});
  EXPECT_EQ(Shown(*clock).sample, std::string("无应答"));
}

// The clock is set from one of two agreeing answers: within half that
// answer's round trip (`trip`, what the page shows after the setting) of the
// server's clock.
::testing::AssertionResult SetFrom(const std::vector<TimeRecord>& set,
                                   const std::vector<UnixNanos>& called_at, int trip,
                                   std::int64_t ahead_ms) {
  if (set.size() != 1) return ::testing::AssertionFailure() << set.size() << " settings";
  const UnixNanos truth = called_at[0] + ahead_ms * kNanosPerMilli;
  const double error = Ms(*UnixNanosOf(set[0]) - truth);
  if (std::abs(error) <= 5.0 + trip / 2.0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "set " << error << " ms from the server's clock, round trip " << trip << " ms";
}

// The two figures of a disagreement message, in seconds: the gap and what
// was allowed.
struct Disagreement {
  double gap_s = -1;
  double allowed_s = -1;
};
std::optional<Disagreement> DisagreementIn(const std::string& text) {
  const std::string head = kSyncDisagreeHead;
  const std::size_t middle = text.find(kSyncDisagreeMiddle);
  if (text.rfind(head, 0) != 0 || middle == std::string::npos ||
      text.find(kSyncDisagreeTail) == std::string::npos) {
    return std::nullopt;
  }
  return Disagreement{std::stod(text.substr(head.size())),
                      std::stod(text.substr(middle + std::string(kSyncDisagreeMiddle).size()))};
}

TEST_F(TimePageClockTest, SyncNeedsTwoServersThatAgreeWithin100MsAndHalfTheirRoundTrips) {
  constexpr std::int64_t kYears = std::int64_t{kFiveYears} * 1000;
  const struct {
    const char* what;
    std::uint32_t first_trip_ms;  // the first server is kThirdAhead ahead
    std::int64_t second_ahead_ms;
    std::uint32_t second_trip_ms;
    bool set;
    double gap_s;  // what the operator is told, when they disagree
  } cases[] = {
      {"the same offset", 0, kThirdAhead, 0, true, 0},
      {"50 ms apart", 0, kThirdAhead - 50, 0, true, 0},
      {"50 ms apart the other way", 0, kThirdAhead + 50, 0, true, 0},
      // Within 100 ms and half of 150 ms.
      {"160 ms apart over a 150 ms round trip", 0, kThirdAhead + 160, 150, true, 0},
      {"160 ms apart over a 150 ms round trip the other way", 150, kThirdAhead - 160, 0, true, 0},
      {"0.3 s apart", 0, kThirdAhead + 300, 0, false, 0.3},
      {"0.7 s apart", 0, kThirdAhead + 700, 0, false, 0.7},
      {"2 s apart the other way", 0, kThirdAhead - 2000, 0, false, 2},
      {"five years apart", 0, kThirdAhead + kYears, 0, false, kFiveYears},
  };
  for (const auto& c : cases) {
    settings_.clear();
    told_.clear();
    FakeNtpServers fake(
        {Answering(kThirdAhead, c.first_trip_ms), Answering(c.second_ahead_ms, c.second_trip_ms)});
    ASSERT_TRUE(fake.Ready());
    const std::unique_ptr<TimePageClock> clock = Clock(fake);
    Sync(*clock);
    EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1})) << c.what;
    const std::string sample = *Shown(*clock).sample;
    if (c.set) {
      EXPECT_TRUE(told_.empty()) << c.what;
      std::vector<TimeRecord> set;
      std::vector<UnixNanos> called_at;
      for (const Setting& setting : settings_) {
        set.push_back(setting.utc);
        called_at.push_back(setting.called_at);
      }
      // From the answer with the shorter round trip: the page shows it, and
      // the clock is set to that server's time. Over paths alike either may
      // have been the shorter.
      const int trip = RoundTripMsOfText(sample);
      EXPECT_LT(trip, 150) << c.what << ": " << sample;
      if (c.first_trip_ms == c.second_trip_ms) {
        EXPECT_TRUE(SetFrom(set, called_at, trip, kThirdAhead) ||
                    SetFrom(set, called_at, trip, c.second_ahead_ms))
            << c.what;
      } else {
        const bool second_shorter = c.second_trip_ms < c.first_trip_ms;
        EXPECT_TRUE(SetFrom(set, called_at, trip, second_shorter ? c.second_ahead_ms : kThirdAhead))
            << c.what;
      }
      continue;
    }
    EXPECT_TRUE(settings_.empty()) << c.what;
    ASSERT_EQ(told_.size(), 1u) << c.what;
    const std::optional<Disagreement> told = DisagreementIn(told_[0]);
    ASSERT_TRUE(told.has_value()) << told_[0];
    EXPECT_NEAR(told->gap_s, c.gap_s, 0.05) << told_[0];
    // 100 ms and half the round trips, which are short here.
    EXPECT_GE(told->allowed_s, 0.1) << told_[0];
    EXPECT_LT(told->allowed_s, told->gap_s) << told_[0];
    // The page still shows the first server's measurement.
    EXPECT_NEAR(OffsetMsOfText(sample), static_cast<double>(kThirdAhead),
                RoundTripMsOfText(sample) / 2.0 + 1.5)
        << sample;
  }
}

TEST_F(TimePageClockTest, SyncSetsFromPromptAnswersOnlyAndGoesOnDownTheList) {
  // The first answer takes 300 ms there and back: it is shown, not set from.
  FakeNtpServers fake(
      {Answering(kFirstAhead, 300), Answering(kSecondAhead), Answering(kSecondAhead)});
  ASSERT_TRUE(fake.Ready());
  const std::unique_ptr<TimePageClock> clock = Clock(fake);
  Sync(*clock);
  EXPECT_TRUE(told_.empty());
  ASSERT_EQ(settings_.size(), 1u);
  const int trip = RoundTripMsOfText(*Shown(*clock).sample);
  EXPECT_LT(trip, 300);
  EXPECT_TRUE(SetFrom({settings_[0].utc}, {settings_[0].called_at}, trip, kSecondAhead));
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1, 1}));
}

TEST_F(TimePageClockTest, SyncWithOnlySlowAnswersSetsNothingAndTellsTheOperator) {
  FakeNtpServers fake({Answering(kThirdAhead, 400), Answering(kThirdAhead, 300)});
  ASSERT_TRUE(fake.Ready());
  const std::unique_ptr<TimePageClock> clock = Clock(fake);
  Sync(*clock);
  EXPECT_TRUE(settings_.empty());
  ASSERT_EQ(told_.size(), 1u);
  const std::string head = kSyncTooSlowHead;
  ASSERT_EQ(told_[0].rfind(head, 0), 0u) << told_[0];
  EXPECT_NE(told_[0].find(kSyncTooSlowTail), std::string::npos) << told_[0];
  // The shorter of the two round trips.
  const int told_trip = std::stoi(told_[0].substr(head.size()));
  EXPECT_GE(told_trip, 300) << told_[0];
  EXPECT_LT(told_trip, 400) << told_[0];
  // The page shows the first answer.
  EXPECT_GE(RoundTripMsOfText(*Shown(*clock).sample), 400);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1}));
}

TEST_F(TimePageClockTest, SyncTakesNoConfirmationFromTheSameOperator) {
  // The first two servers are one operator's: the second is not asked, and
  // the third is silent.
  FakeNtpServers fake({Of("aliyun.com", Answering(kThirdAhead)),
                       Of("aliyun.com", Answering(kThirdAhead)), Silent()});
  ASSERT_TRUE(fake.Ready());
  const std::unique_ptr<TimePageClock> clock = Clock(fake);
  Sync(*clock);
  EXPECT_TRUE(settings_.empty());
  EXPECT_EQ(told_, std::vector<std::string>{kSyncUnconfirmedText});
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 0, 1}));
}

TEST_F(TimePageClockTest, SyncWithOneServerAnsweringSetsNothingAndTellsTheOperator) {
  // The other server is silent, or the first one's address under another name.
  FakeNtpServers fake({Answering(kThirdAhead), Silent()});
  ASSERT_TRUE(fake.Ready());
  const std::vector<std::vector<NtpServer>> lists{fake.Servers(), {fake.Server(0), fake.Server(0)}};
  for (const std::vector<NtpServer>& servers : lists) {
    settings_.clear();
    told_.clear();
    TimePageClock clock(window_.Hwnd(), ResultWindow::kMessage, servers, Recorder(), Listener());
    Sync(clock);
    EXPECT_TRUE(settings_.empty());
    EXPECT_EQ(told_, std::vector<std::string>{kSyncUnconfirmedText});
    const std::string sample = *Shown(clock).sample;
    EXPECT_NEAR(OffsetMsOfText(sample), static_cast<double>(kThirdAhead),
                RoundTripMsOfText(sample) / 2.0 + 1.5)
        << sample;
  }
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{2, 1}));
}

TEST_F(TimePageClockTest, ReplySentFiveYearsAfterItsRequestArrivedIsNeitherShownNorSetFrom) {
  const FakeServerScript faulty = Replying(kFirstAhead, {SentLater(kFiveYears)});
  {
    // Alone: no answer.
    FakeNtpServers fake({faulty});
    ASSERT_TRUE(fake.Ready());
    const std::unique_ptr<TimePageClock> clock = Clock(fake);
    clock->Tick(true);
    window_.Pump(window_.Received() + 1, 5000);
    clock->OnResult();
    const TimePageClock::Texts texts = clock->Tick(true);
    EXPECT_EQ(texts.beijing, std::string(kFailureShown));
    EXPECT_EQ(texts.sample, std::string("无应答"));
    Sync(*clock);
    EXPECT_TRUE(settings_.empty());
    EXPECT_EQ(told_, std::vector<std::string>{kSyncNoAnswerText});
    EXPECT_EQ(fake.RequestCounts(), std::vector<int>{2});
  }
  {
    // Among honest servers: the page shows the next one, and the clock is
    // set from the next two.
    told_.clear();
    FakeNtpServers fake({faulty, Answering(kSecondAhead), Answering(kSecondAhead)});
    ASSERT_TRUE(fake.Ready());
    const std::unique_ptr<TimePageClock> clock = Clock(fake);
    clock->Tick(true);
    window_.Pump(window_.Received() + 1, 5000);
    clock->OnResult();
    const std::string sample = *clock->Tick(true).sample;
    const int trip = RoundTripMsOfText(sample);
    EXPECT_NEAR(OffsetMsOfText(sample), static_cast<double>(kSecondAhead), trip / 2.0 + 1.5)
        << sample;
    EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1, 0}));
    Sync(*clock);
    EXPECT_TRUE(told_.empty());
    ASSERT_EQ(settings_.size(), 1u);
    const int sync_trip = RoundTripMsOfText(*clock->Tick(true).sample);
    EXPECT_TRUE(SetFrom({settings_[0].utc}, {settings_[0].called_at}, sync_trip, kSecondAhead));
    EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{2, 2, 1}));
  }
}

TEST_F(TimePageClockTest, SyncTakesNoAnswerStampedBeforeItsRequestArrived) {
  // Such a server would claim a long round trip: it counts as no answer, and
  // the clock is set from the two servers after it.
  for (const std::int32_t held_ms : {-700, -250}) {
    settings_.clear();
    told_.clear();
    FakeReply reply;
    reply.outward_ms = 300;
    reply.held_ms = held_ms;
    reply.delay_ms = 600;
    FakeNtpServers fake(
        {Replying(kFirstAhead, {reply}), Answering(kSecondAhead), Answering(kSecondAhead)});
    ASSERT_TRUE(fake.Ready());
    const std::unique_ptr<TimePageClock> clock = Clock(fake);
    Sync(*clock);
    EXPECT_TRUE(told_.empty()) << held_ms;
    ASSERT_EQ(settings_.size(), 1u) << held_ms;
    const int trip = RoundTripMsOfText(*Shown(*clock).sample);
    EXPECT_TRUE(SetFrom({settings_[0].utc}, {settings_[0].called_at}, trip, kSecondAhead))
        << held_ms;
    EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1, 1})) << held_ms;
  }
}

TEST_F(TimePageClockTest, SyncTellsWhenTheSystemRefusesTheSetting) {
  FakeNtpServers fake({Answering(kThirdAhead), Answering(kThirdAhead)});
  ASSERT_TRUE(fake.Ready());
  const std::unique_ptr<TimePageClock> clock = Clock(fake, false);
  Sync(*clock);
  EXPECT_EQ(settings_.size(), 1u);
  EXPECT_EQ(told_, std::vector<std::string>{kSyncRefusedText});
  // Nothing was stepped: the page still shows the measured offset.
  const std::string sample = *Shown(*clock).sample;
  EXPECT_NEAR(OffsetMsOfText(sample), static_cast<double>(kThirdAhead),
              RoundTripMsOfText(sample) / 2.0 + 1.5)
      << sample;
}

TEST_F(TimePageClockTest, ClickDuringATickQuerySetsTheClockFromIt) {
  // Two silent servers first: the tick's query runs for two seconds before its
  // first answer, far longer than the test takes to click.
  FakeNtpServers fake({Silent(), Silent(), Answering(kSecondAhead), Answering(kSecondAhead)});
  ASSERT_TRUE(fake.Ready());
  const std::unique_ptr<TimePageClock> clock = Clock(fake);
  clock->Tick(true);
  Sleep(100);
  Sync(*clock);
  ASSERT_EQ(settings_.size(), 1u);
  // The offset is sure to within half the round trip: a busy machine that
  // delays the exchange widens the bound by as much, never by more.
  const int trip = RoundTripMsOfText(*clock->Tick(true).sample);
  const UnixNanos truth = settings_[0].called_at + kSecondAhead * kNanosPerMilli;
  EXPECT_NEAR(Ms(*UnixNanosOf(settings_[0].utc) - truth), 0.0, 5.0 + trip / 2.0)
      << "round trip " << trip << " ms";
  // The query under way went on for the second answer.
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1, 1, 1}));
}

}  // namespace
}  // namespace vantrel
