/*
 * Checks the NTP packet code octet by octet, from splitting the server list and building a
 * request, through judging a reply, to the Beijing time that is displayed. Stamp makes the
 * expected eight-octet timestamps from two numbers, so encoding, decoding and packet layout are
 * compared with values built apart from the code under test. The IsUsableReply tests start from
 * GoodReply, which echoes kOurTransmit as its origin, and change a few octets to show which ones
 * decide the outcome. Shared tables and timestamps are constants, so the tests do not depend on
 * their order.
 */
#include "timesync/ntp_packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vantrel {

// Found by argument-dependent lookup, so it lives beside TimeRecord.
void PrintTo(const TimeRecord& time, std::ostream* os) {
  *os << FormatTimeWithMillis(time) << " (weekday " << time.day_of_week << ")";
}

namespace {

// Writes both halves most significant octet first, the network order NTP uses. Each cast keeps the
// low eight bits of the shifted value: 0xE93C7F00 becomes E9 3C 7F 00. The fraction counts in
// units of 1/2^32 s, so 0x80000000 is half a second.
NtpTimestamp Stamp(std::uint32_t seconds, std::uint32_t fraction) {
  return {static_cast<std::uint8_t>(seconds >> 24),  static_cast<std::uint8_t>(seconds >> 16),
          static_cast<std::uint8_t>(seconds >> 8),   static_cast<std::uint8_t>(seconds),
          static_cast<std::uint8_t>(fraction >> 24), static_cast<std::uint8_t>(fraction >> 16),
          static_cast<std::uint8_t>(fraction >> 8),  static_cast<std::uint8_t>(fraction)};
}

TEST(BuiltInNtpServersTest, SplitsIntoElevenHostsInOrder) {
  const std::vector<std::string> expected = {
      "ntp.aliyun.com",  "ntp1.aliyun.com", "ntp2.aliyun.com",     "ntp3.aliyun.com",
      "ntp4.aliyun.com", "ntp5.aliyun.com", "ntp6.aliyun.com",     "ntp7.aliyun.com",
      "cn.pool.ntp.org", "ntp.ntsc.ac.cn",  "time.pool.aliyun.com"};
  EXPECT_EQ(SplitServerList(BuiltInNtpServers), expected);
}

// A carriage return and a line feed split only as a pair; a lone one stays inside the item. Empty
// items are dropped, so a doubled or trailing separator adds no host, and empty text gives an
// empty list rather than one empty name.
TEST(SplitServerListTest, SplitsOnlyAtCarriageReturnLineFeed) {
  EXPECT_EQ(SplitServerList("a\r\nb"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SplitServerList("a\nb\rc"), (std::vector<std::string>{"a\nb\rc"}));
  EXPECT_EQ(SplitServerList("a\r\n\r\nb\r\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(SplitServerList("").empty());
}

TEST(DecodeHexOctetsTest, ReadsEitherCaseAndRejectsMalformedText) {
  EXPECT_EQ(DecodeHexOctets("1B00fFaA09"),
            (std::vector<std::uint8_t>{0x1B, 0x00, 0xFF, 0xAA, 0x09}));
  EXPECT_EQ(DecodeHexOctets("1b"), DecodeHexOctets("1B"));
  std::string lower(kNtpRequestHeaderHex);
  lower[1] = 'b';
  EXPECT_EQ(DecodeHexOctets(lower), DecodeHexOctets(kNtpRequestHeaderHex));
  EXPECT_EQ(DecodeHexOctets(kNtpRequestHeaderHex).size(), 40u);
  // Malformed text gives an empty result as a whole, not the octets read before the fault: 1B0
  // holds one complete pair and still yields nothing. Empty text gives the same, so the return
  // value alone does not tell them apart.
  EXPECT_TRUE(DecodeHexOctets("1B0").empty());
  EXPECT_TRUE(DecodeHexOctets("1G").empty());
  EXPECT_TRUE(DecodeHexOctets("").empty());
}

TEST(BuildNtpRequestTest, HeaderThenTransmitTimestamp) {
  const NtpPacket request = BuildNtpRequest(MakeTimeRecord(2024, 1, 1, 0, 0, 0, 500));
  EXPECT_EQ(request[0], 0x1B);  // leap 0, version 3, mode 3
  for (std::size_t i = 1; i < 40; ++i) EXPECT_EQ(request[i], 0) << "octet " << i;
  const NtpTimestamp expected = Stamp(0xE93C7F00, 0x80000000);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(request[40 + i], expected[i]) << "octet " << i;
}

// One instant in both forms. The top bit of seconds picks the era: when set, the count runs from
// 1900 and covers 1968 to 2036; when clear, it runs on from 2036-2-7 6:28:16 into 2104. 2208988800
// is the number of seconds from 1900 to 1970.
struct TimestampCase {
  const char* what;
  std::uint32_t seconds;
  std::uint32_t fraction;
  TimeRecord utc;
};

// Both directions hold for each of these.
const TimestampCase kRoundTripCases[] = {
    {"2024 new year, half second", 0xE93C7F00, 0x80000000, MakeTimeRecord(2024, 1, 1, 0, 0, 0, 500)},
    {"new year's eve evening", 0xE93C4DC8, 0, MakeTimeRecord(2023, 12, 31, 20, 30, 0)},
    {"unix epoch", 2208988800u, 0, MakeTimeRecord(1970, 1, 1, 0, 0, 0)},
    {"first second of era 0 read as era 0", 0x80000000, 0, MakeTimeRecord(1968, 1, 20, 3, 14, 8)},
    {"last second of era 0", 0xFFFFFFFF, 0, MakeTimeRecord(2036, 2, 7, 6, 28, 15)},
    {"first second of era 1", 0x00000000, 0, MakeTimeRecord(2036, 2, 7, 6, 28, 16)},
    {"last second read as era 1", 0x7FFFFFFF, 0, MakeTimeRecord(2104, 2, 26, 9, 42, 23)},
};

// Each table row goes through both tests, so it must convert exactly in both directions. Whole
// seconds and the half second do; 1 ms would not, since it encodes as 0x00418937, which decodes to
// 0 ms.
class TimestampRoundTripTest : public testing::TestWithParam<TimestampCase> {};

TEST_P(TimestampRoundTripTest, Decodes) {
  const TimestampCase& c = GetParam();
  EXPECT_EQ(DecodeNtpTimestamp(Stamp(c.seconds, c.fraction)), c.utc) << c.what;
}

TEST_P(TimestampRoundTripTest, Encodes) {
  const TimestampCase& c = GetParam();
  EXPECT_EQ(EncodeNtpTimestamp(c.utc), Stamp(c.seconds, c.fraction)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Eras, TimestampRoundTripTest, testing::ValuesIn(kRoundTripCases));

TEST(DecodeNtpTimestampTest, FractionToMilliseconds) {
  // 0x00418937 is 0.99999997 ms, truncated rather than rounded; 0x00418938 is
  // just over 1 ms.
  const struct {
    std::uint32_t fraction;
    int milliseconds;
  } cases[] = {
      {0x00000000, 0},   {0xFFFFFFFF, 999}, {0x80000000, 500},
      {0x40000000, 250}, {0x00418937, 0},   {0x00418938, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeNtpTimestamp(Stamp(0xE93C7F00, c.fraction)).milliseconds, c.milliseconds)
        << std::hex << c.fraction;
  }
}

// This direction truncates too: 999 * 2^32 / 1000 is 4290672328.7, and 0xFFBE76C8 is 4290672328.
TEST(EncodeNtpTimestampTest, MillisecondsToFraction) {
  const struct {
    int milliseconds;
    std::uint32_t fraction;
  } cases[] = {
      {0, 0}, {1, 0x00418937}, {250, 0x40000000}, {500, 0x80000000}, {999, 0xFFBE76C8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeNtpTimestamp(MakeTimeRecord(2024, 1, 1, 0, 0, 0, c.milliseconds)),
              Stamp(0xE93C7F00, c.fraction))
        << c.milliseconds << " ms";
  }
}

TEST(EncodeNtpTimestampTest, RecordNamingNoDateGivesZeros) {
  EXPECT_EQ(EncodeNtpTimestamp(TimeRecord{}), NtpTimestamp{});
  EXPECT_EQ(EncodeNtpTimestamp(MakeTimeRecord(2024, 13, 1, 0, 0, 0)), NtpTimestamp{});
}

// Steps of seven years run from 1969 to 2102 and so cover both eras: 2032 is the last year tried
// before the 2036 rollover and 2039 the first after it. 500 ms is exactly half of 2^32 and loses
// nothing to truncation.
TEST(EncodeNtpTimestampTest, DecodingGivesTheSameTimeAcrossTheYears) {
  for (int year = 1969; year <= 2103; year += 7) {
    const TimeRecord utc = MakeTimeRecord(year, 2, 28, 23, 59, 58, 500);
    EXPECT_EQ(DecodeNtpTimestamp(EncodeNtpTimestamp(utc)), utc);
  }
}

TEST(ReceiveTimestampOfTest, TakesOctets32To39) {
  std::vector<std::uint8_t> reply(48, 0);
  // Each octet holds its own index, so the result shows which positions were read. Cutting the
  // reply to 39 octets removes only the last octet of the field, and that already gives all zeros
  // instead of a partial timestamp.
  for (std::size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(ReceiveTimestampOf(reply), (NtpTimestamp{32, 33, 34, 35, 36, 37, 38, 39}));
  reply.resize(39);
  EXPECT_EQ(ReceiveTimestampOf(reply), NtpTimestamp{});
}

TEST(TransmitTimestampOfTest, TakesOctets40To47) {
  std::vector<std::uint8_t> reply(48, 0);
  for (std::size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(TransmitTimestampOf(reply), (NtpTimestamp{40, 41, 42, 43, 44, 45, 46, 47}));
  reply.resize(47);
  EXPECT_EQ(TransmitTimestampOf(reply), NtpTimestamp{});
}

TEST(BuildNtpRequestTest, CarriesTheGivenTransmitTimestampWhole) {
  // The last two fraction octets are finer than a millisecond and would be lost on the way through
  // a TimeRecord. This overload must keep them, because IsUsableReply compares the echoed origin
  // with the sent timestamp down to the last bit.
  const NtpTimestamp transmit{0xED, 0x01, 0x02, 0x03, 0x80, 0x00, 0xBE, 0xEF};
  const NtpPacket request = BuildNtpRequest(transmit);
  EXPECT_EQ(request[0], 0x1B);
  EXPECT_TRUE(std::equal(transmit.begin(), transmit.end(), request.begin() + 40));
}

TEST(UtcToBeijingTest, AddsEightHours) {
  const struct {
    TimeRecord utc;
    TimeRecord beijing;
  } cases[] = {
      {MakeTimeRecord(2024, 1, 1, 0, 0, 0, 500), MakeTimeRecord(2024, 1, 1, 8, 0, 0, 500)},
      {MakeTimeRecord(2023, 12, 31, 20, 30, 0), MakeTimeRecord(2024, 1, 1, 4, 30, 0)},
      {MakeTimeRecord(2024, 2, 28, 16, 0, 0), MakeTimeRecord(2024, 2, 29, 0, 0, 0)},
      {MakeTimeRecord(2023, 2, 28, 16, 59, 59, 999), MakeTimeRecord(2023, 3, 1, 0, 59, 59, 999)},
      {MakeTimeRecord(2024, 6, 15, 15, 59, 59, 1), MakeTimeRecord(2024, 6, 15, 23, 59, 59, 1)},
  };
  for (const auto& c : cases) EXPECT_EQ(UtcToBeijing(c.utc), c.beijing);
}

TEST(UtcToBeijingTest, ClearsDayOfWeek) {
  TimeRecord utc = MakeTimeRecord(2024, 1, 1, 0, 0, 0);
  // Adding eight hours can move the date past midnight, where the weekday of the input would no
  // longer fit, so the result holds 0 rather than a copy.
  utc.day_of_week = 1;
  EXPECT_EQ(UtcToBeijing(utc).day_of_week, 0);
}

TEST(UtcToBeijingTest, ReplyToDisplayText) {
  const TimeRecord beijing = UtcToBeijing(DecodeNtpTimestamp(Stamp(0xE93C7F00, 0x80000000)));
  EXPECT_EQ(beijing, MakeTimeRecord(2024, 1, 1, 8, 0, 0, 500));
  EXPECT_EQ(FormatTimeWithMillis(beijing), "2024-1-1 8:0:0:500");
}

TEST(FormatTimeWithMillisTest, NoLeadingZeros) {
  EXPECT_EQ(FormatTimeWithMillis(MakeTimeRecord(2024, 3, 5, 14, 7, 9, 45)), "2024-3-5 14:7:9:45");
  EXPECT_EQ(FormatTimeWithMillis(MakeTimeRecord(1999, 12, 31, 23, 59, 59, 999)), "1999-12-31 23:59:59:999");
}

TEST(TimeRecordToDateTimeTest, DropsMilliseconds) {
  const DateTime value = TimeRecordToDateTime(MakeTimeRecord(2024, 1, 1, 8, 0, 0, 999));
  EXPECT_EQ(value, ParseDateTime("2024-1-1 8:0:0"));
  EXPECT_EQ(TimeRecordToDateTime(MakeTimeRecord(2024, 1, 1, 8, 0, 0, 0)), value);
  EXPECT_EQ(TimeRecordToDateTime(TimeRecord{}), 0.0);
}

TEST(NtpFailureTimeTest, IsTheUnixEpoch) {
  const TimeRecord failure = NtpFailureTime();
  EXPECT_EQ(failure, MakeTimeRecord(1970, 1, 1, 0, 0, 0, 0));
  EXPECT_EQ(FormatTimeWithMillis(failure), "1970-1-1 0:0:0:0");
}

// A reply that passes every check; each case below breaks exactly one.
std::vector<std::uint8_t> GoodReply(const NtpTimestamp& origin) {
  std::vector<std::uint8_t> reply(48, 0);
  reply[0] = 0x24;  // leap 0, version 4, mode 4
  reply[1] = 2;     // stratum
  // Octets 12 to 15 carry a kiss code when the stratum is 0. Filling them with letters under
  // stratum 2 lets the tests see that no code is reported for an ordinary reply.
  reply[12] = 'A';
  reply[13] = 'B';
  reply[14] = 'C';
  reply[15] = 'D';
  std::copy(origin.begin(), origin.end(), reply.begin() + 24);
  const NtpTimestamp receive = Stamp(0xE93C7F00, 0x80000000);
  std::copy(receive.begin(), receive.end(), reply.begin() + 32);
  const NtpTimestamp transmit = Stamp(0xE93C7F00, 0x80100000);
  std::copy(transmit.begin(), transmit.end(), reply.begin() + 40);
  return reply;
}

const NtpTimestamp kOurTransmit = Stamp(0xE93C7EFF, 0x12345678);

TEST(IsUsableReplyTest, AcceptsAGoodReply) {
  std::string kiss = "left over";
  EXPECT_TRUE(IsUsableReply(GoodReply(kOurTransmit), kOurTransmit, &kiss));
  EXPECT_EQ(kiss, "");
  EXPECT_TRUE(IsUsableReply(GoodReply(kOurTransmit), kOurTransmit));
}

TEST(IsUsableReplyTest, AcceptsEveryVersionAndStratumInRange) {
  for (int version = 1; version <= 4; ++version) {
    std::vector<std::uint8_t> reply = GoodReply(kOurTransmit);
    // Version sits in bits 3 to 5 and mode in the low three, so version 1 gives 0x0C and version 4
    // gives 0x24.
    reply[0] = static_cast<std::uint8_t>(version << 3 | 4);
    EXPECT_TRUE(IsUsableReply(reply, kOurTransmit)) << "version " << version;
  }
  for (int stratum : {1, 15}) {
    std::vector<std::uint8_t> reply = GoodReply(kOurTransmit);
    reply[1] = static_cast<std::uint8_t>(stratum);
    EXPECT_TRUE(IsUsableReply(reply, kOurTransmit)) << "stratum " << stratum;
  }
  for (int leap = 0; leap <= 2; ++leap) {
    std::vector<std::uint8_t> reply = GoodReply(kOurTransmit);
    reply[0] = static_cast<std::uint8_t>(leap << 6 | 0x24);
    EXPECT_TRUE(IsUsableReply(reply, kOurTransmit)) << "leap " << leap;
  }
}

TEST(IsUsableReplyTest, AcceptsALongerReply) {
  std::vector<std::uint8_t> reply = GoodReply(kOurTransmit);
  reply.resize(68, 0xEE);  // room for an authenticator
  EXPECT_TRUE(IsUsableReply(reply, kOurTransmit));
}

TEST(IsUsableReplyTest, RejectsEachFault) {
  const struct {
    const char* fault;
    // Lambdas without captures convert to this plain function pointer, so each row carries its own
    // edit. 0x2C is 5 << 3 | 4, wrong in version alone; 0xE4 is 3 << 6 | 0x24, wrong in leap
    // alone.
    void (*spoil)(std::vector<std::uint8_t>&);
  } cases[] = {
      {"47 octets", [](std::vector<std::uint8_t>& r) { r.resize(47); }},
      {"empty", [](std::vector<std::uint8_t>& r) { r.clear(); }},
      {"mode 3 (client)", [](std::vector<std::uint8_t>& r) { r[0] = 0x23; }},
      {"mode 5 (broadcast)", [](std::vector<std::uint8_t>& r) { r[0] = 0x25; }},
      {"version 0", [](std::vector<std::uint8_t>& r) { r[0] = 0x04; }},
      {"version 5", [](std::vector<std::uint8_t>& r) { r[0] = 0x2C; }},
      {"stratum 16", [](std::vector<std::uint8_t>& r) { r[1] = 16; }},
      {"stratum 255", [](std::vector<std::uint8_t>& r) { r[1] = 255; }},
      {"leap 3 (not synchronised)", [](std::vector<std::uint8_t>& r) { r[0] = 0xE4; }},
      {"origin differs in the last octet", [](std::vector<std::uint8_t>& r) { r[31] ^= 1; }},
      {"origin differs in the first octet", [](std::vector<std::uint8_t>& r) { r[24] ^= 0x80; }},
      {"zero receive timestamp",
       [](std::vector<std::uint8_t>& r) { std::fill(r.begin() + 32, r.begin() + 40, 0); }},
      {"zero transmit timestamp",
       [](std::vector<std::uint8_t>& r) { std::fill(r.begin() + 40, r.begin() + 48, 0); }},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> reply = GoodReply(kOurTransmit);
    c.spoil(reply);
    std::string kiss = "left over";
    EXPECT_FALSE(IsUsableReply(reply, kOurTransmit, &kiss)) << c.fault;
    EXPECT_EQ(kiss, "") << c.fault;
  }
}

// All eight octets of a timestamp must be 0 for it to count as missing. A check of the seconds
// alone would refuse the receive time here, and a check of the fraction alone the transmit time.
TEST(IsUsableReplyTest, NonZeroHalfOfATimestampIsEnough) {
  std::vector<std::uint8_t> reply = GoodReply(kOurTransmit);
  std::fill(reply.begin() + 32, reply.begin() + 48, 0);
  reply[39] = 1;  // the last fraction octet of the receive timestamp
  reply[40] = 1;  // the first seconds octet of the transmit timestamp
  EXPECT_TRUE(IsUsableReply(reply, kOurTransmit));
}

TEST(IsUsableReplyTest, KissOfDeathReportsItsCode) {
  for (const char* code : {"RATE", "DENY", "RSTR", "INIT"}) {
    std::vector<std::uint8_t> reply = GoodReply(kOurTransmit);
    reply[0] = 0xE4;  // servers send a kiss with leap 3
    reply[1] = 0;
    std::copy(code, code + 4, reply.begin() + 12);
    std::string kiss;
    // A kiss carries no usable time, yet its code is reported despite leap 3, so stratum 0 has to
    // be recognised before the leap value refuses the reply.
    EXPECT_FALSE(IsUsableReply(reply, kOurTransmit, &kiss)) << code;
    EXPECT_EQ(kiss, code);
    EXPECT_FALSE(IsUsableReply(reply, kOurTransmit)) << code;
  }
}

TEST(IsUsableReplyTest, KissNotAnsweringOurRequestIsIgnored) {
  // The origin differs from kOurTransmit by one in the last octet. The origin check must cover
  // kiss codes too, since reporting DENY here would make KissDropsServer true for a request it did
  // not answer.
  std::vector<std::uint8_t> reply = GoodReply(Stamp(0xE93C7EFF, 0x12345679));
  reply[1] = 0;
  std::copy_n("DENY", 4, reply.begin() + 12);
  std::string kiss = "left over";
  EXPECT_FALSE(IsUsableReply(reply, kOurTransmit, &kiss));
  EXPECT_EQ(kiss, "");
}

TEST(KissDropsServerTest, OnlyRefusalsDropTheServer) {
  for (const char* code : {"RATE", "DENY", "RSTR"}) EXPECT_TRUE(KissDropsServer(code)) << code;
  // INIT is reported as a kiss but does not drop the server. The match is on the exact capitals,
  // and the empty text IsUsableReply leaves when there is no kiss must not drop one either.
  for (const char* code : {"INIT", "STEP", "rate", "", "RAT"}) {
    EXPECT_FALSE(KissDropsServer(code)) << code;
  }
}

}  // namespace
}  // namespace vantrel
