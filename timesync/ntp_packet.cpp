/*
 * Builds client requests and takes server replies apart, leaving calendar arithmetic to the
 * DateTime functions. A record passes through EncodeNtpTimestamp into octets 40 to 47 of the
 * request; a server echoes those in octets 24 to 31 of its reply, where IsUsableReply compares
 * them. The two extractors check only the length and DecodeNtpTimestamp accepts any bits, so a
 * reply should pass IsUsableReply before its times are used. No state is kept between calls.
 */
#include "timesync/ntp_packet.h"

#include <algorithm>

namespace vantrel {
namespace {

// Era 0 counts from 1900-01-01 00:00:00 UTC, era 1 from 2^32 seconds later.
constexpr CivilTime kEra0Base{1900, 1, 1, 0, 0, 0};
constexpr CivilTime kEra1Base{2036, 2, 7, 6, 28, 16};
constexpr std::uint32_t kEra0Bit = 0x80000000u;

// AddSeconds takes a signed 32-bit count.
DateTime AddManySeconds(DateTime value, std::int64_t seconds) {
  constexpr std::int64_t kStep = 0x7FFFFFF8;
  // Both kStep and -kStep fit in 32 bits, and the loops leave a remainder between them, so no cast
  // loses bits. 4294967295 takes two steps of 2147483640 and leaves 15.
  while (seconds > kStep) {
    value = AddSeconds(value, static_cast<std::int32_t>(kStep));
    seconds -= kStep;
  }
  while (seconds < -kStep) {
    value = AddSeconds(value, static_cast<std::int32_t>(-kStep));
    seconds += kStep;
  }
  return AddSeconds(value, static_cast<std::int32_t>(seconds));
}

DateTime BaseOf(const CivilTime& base) {
  DateTime value = 0;
  // The result is dropped, so this is only for dates known to exist, as the two era bases are.
  CivilToDateTime(base, value);
  return value;
}

// Milliseconds and day_of_week do not take part; a caller that needs the milliseconds carries them
// over itself.
bool RecordToDateTime(const TimeRecord& time, DateTime& out) {
  return CivilToDateTime({time.year, time.month, time.day, time.hour, time.minute, time.second},
                         out);
}

std::uint32_t ReadBigEndian32(const std::uint8_t* octets) {
  // Each octet is widened before the shift; as a plain uint8_t it would become a signed int, and
  // 0x80 or more shifted by 24 would reach the sign bit.
  return (std::uint32_t{octets[0]} << 24) | (std::uint32_t{octets[1]} << 16) |
         (std::uint32_t{octets[2]} << 8) | std::uint32_t{octets[3]};
}

void WriteBigEndian32(std::uint32_t value, std::uint8_t* octets) {
  octets[0] = static_cast<std::uint8_t>(value >> 24);
  octets[1] = static_cast<std::uint8_t>(value >> 16);
  octets[2] = static_cast<std::uint8_t>(value >> 8);
  octets[3] = static_cast<std::uint8_t>(value);
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool AllZero(std::span<const std::uint8_t> octets) {
  return std::all_of(octets.begin(), octets.end(), [](std::uint8_t o) { return o == 0; });
}

}  // namespace

std::vector<std::string> SplitServerList(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const std::size_t end = list.find("\r\n");
    const std::string_view name = list.substr(0, end);
    if (!name.empty()) names.emplace_back(name);
    // Without this break the last piece would never end the loop properly: npos + 2 wraps to 1,
    // and the rest would be scanned again from its second character.
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 2);
  }
  return names;
}

std::vector<std::uint8_t> DecodeHexOctets(std::string_view hex) {
  if (hex.size() % 2 != 0) return {};
  std::vector<std::uint8_t> octets;
  octets.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigitValue(hex[i]);
    const int low = HexDigitValue(hex[i + 1]);
    // One bad digit discards the octets already decoded, so a caller never gets a partial result.
    if (high < 0 || low < 0) return {};
    octets.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return octets;
}

NtpPacket BuildNtpRequest(const NtpTimestamp& transmit) {
  NtpPacket packet{};
  const std::vector<std::uint8_t> header = DecodeHexOctets(kNtpRequestHeaderHex);
  // The cap of 40 keeps a longer header out of the transmit field; a shorter one leaves zeros
  // behind it.
  std::copy_n(header.begin(), std::min(header.size(), std::size_t{40}), packet.begin());
  std::copy(transmit.begin(), transmit.end(), packet.begin() + 40);
  return packet;
}

NtpPacket BuildNtpRequest(const TimeRecord& utc) { return BuildNtpRequest(EncodeNtpTimestamp(utc)); }

NtpTimestamp EncodeNtpTimestamp(const TimeRecord& utc) {
  NtpTimestamp timestamp{};
  DateTime value = 0;
  if (!RecordToDateTime(utc, value)) return timestamp;
  // The low 32 bits of the count since 1900 are the count within the era.
  const auto seconds = static_cast<std::int64_t>(SecondsBetween(value, BaseOf(kEra0Base)));
  const std::uint64_t microseconds = std::uint64_t{utc.milliseconds} * 1000;
  // Scales millionths to 2^32 parts: 500 ms is 500000 microseconds and gives 0x80000000. The
  // shifted value fits 64 bits for any 16-bit millisecond count, but the fraction fits 32 bits
  // only below 1000 ms.
  const std::uint64_t fraction = (microseconds << 32) / 1000000;
  WriteBigEndian32(static_cast<std::uint32_t>(seconds), timestamp.data());
  WriteBigEndian32(static_cast<std::uint32_t>(fraction), timestamp.data() + 4);
  return timestamp;
}

TimeRecord DecodeNtpTimestamp(const NtpTimestamp& timestamp) {
  const std::uint32_t seconds = ReadBigEndian32(timestamp.data());
  const std::uint32_t fraction = ReadBigEndian32(timestamp.data() + 4);
  // The era is inferred from the top bit alone, so a time from 1900 to 1968-01-20 03:14:07 encodes
  // with the bit clear and decodes 2^32 seconds later.
  const CivilTime& base = (seconds & kEra0Bit) != 0 ? kEra0Base : kEra1Base;
  const CivilTime civil = DateTimeToCivil(AddManySeconds(BaseOf(base), seconds));
  const std::uint64_t microseconds = (std::uint64_t{fraction} * 1000000) >> 32;
  return MakeTimeRecord(civil.year, civil.month, civil.day, civil.hour, civil.minute, civil.second,
                        static_cast<int>(microseconds / 1000));
}

NtpTimestamp ReceiveTimestampOf(std::span<const std::uint8_t> reply) {
  NtpTimestamp timestamp{};
  // Each extractor tests only for the end of its own field: a 40-octet reply yields a receive time
  // but no transmit time.
  if (reply.size() >= 40) std::copy_n(reply.begin() + 32, 8, timestamp.begin());
  return timestamp;
}

NtpTimestamp TransmitTimestampOf(std::span<const std::uint8_t> reply) {
  NtpTimestamp timestamp{};
  if (reply.size() >= 48) std::copy_n(reply.begin() + 40, 8, timestamp.begin());
  return timestamp;
}

bool IsUsableReply(std::span<const std::uint8_t> reply, const NtpTimestamp& our_transmit,
                   std::string* kiss_code) {
  // Cleared before the first return, so a code from an earlier reply cannot linger.
  if (kiss_code != nullptr) kiss_code->clear();
  if (reply.size() < kNtpPacketSize) return false;
  // The first octet packs two bits of leap, three of version and three of mode: 0x1C is leap 0,
  // version 3, mode 4.
  const int leap = reply[0] >> 6;
  const int version = (reply[0] >> 3) & 7;
  const int mode = reply[0] & 7;
  const int stratum = reply[1];
  if (mode != 4 || version < 1 || version > 4) return false;
  // A reply that does not echo our transmit time answers someone else, or an
  // earlier request; its kiss code is not ours to obey either.
  if (!std::equal(our_transmit.begin(), our_transmit.end(), reply.begin() + 24)) return false;
  // Tested before the leap indicator, so a kiss that carries leap 3 still delivers its code.
  if (stratum == 0) {
    if (kiss_code != nullptr) kiss_code->assign(reply.begin() + 12, reply.begin() + 16);
    return false;
  }
  if (stratum > 15 || leap == 3) return false;
  // A zero field would otherwise decode as a real time, 2036-02-07 06:28:16.
  return !AllZero(reply.subspan(32, 8)) && !AllZero(reply.subspan(40, 8));
}

bool KissDropsServer(std::string_view kiss_code) {
  // The match is exact, case included; any other code, or an empty one, keeps the server.
  return kiss_code == "RATE" || kiss_code == "DENY" || kiss_code == "RSTR";
}

TimeRecord UtcToBeijing(const TimeRecord& utc) {
  DateTime value = 0;
  if (!RecordToDateTime(utc, value)) return {};
  // 2024-12-31 20:15 UTC becomes 2025-1-1 4:15, so every field from the hour up may change.
  const CivilTime beijing = DateTimeToCivil(AddHours(value, 8));
  TimeRecord time = utc;
  time.year = static_cast<std::uint16_t>(beijing.year);
  time.month = static_cast<std::uint16_t>(beijing.month);
  // The date may have moved on, so the weekday of `utc` is not carried over.
  time.day_of_week = 0;
  time.day = static_cast<std::uint16_t>(beijing.day);
  time.hour = static_cast<std::uint16_t>(beijing.hour);
  return time;
}

std::string FormatTimeWithMillis(const TimeRecord& time) {
  return std::to_string(time.year) + "-" + std::to_string(time.month) + "-" +
         std::to_string(time.day) + " " + std::to_string(time.hour) + ":" +
         std::to_string(time.minute) + ":" + std::to_string(time.second) + ":" +
         std::to_string(time.milliseconds);
}

DateTime TimeRecordToDateTime(const TimeRecord& time) {
  DateTime value = 0;
  // Does not rely on what a failed conversion leaves in `value`.
  return RecordToDateTime(time, value) ? value : 0;
}

TimeRecord NtpFailureTime() {
  const DateTime epoch = ParseDateTime("1970-1-1 00:00:00");
  return MakeTimeRecord(Year(epoch), Month(epoch), Day(epoch), Hour(epoch), Minute(epoch),
                        Second(epoch));
}

}  // namespace vantrel
