#pragma once
// The NTP packet as the time page's client writes and reads it (RFC 4330 /
// RFC 5905, client mode, version 3), and the broken-down times it carries.
// Everything here is portable; the socket and the clock setting live in the
// Windows files of this folder.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "clock/date_time.h"

namespace vantrel {

// The fields of a Windows SYSTEMTIME, in its order. The records made here
// carry day_of_week 0.
struct TimeRecord {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day_of_week = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
  friend bool operator==(const TimeRecord&, const TimeRecord&) = default;
};

// A record from its fields; day of week 0. Fields outside 16 bits are cut.
constexpr TimeRecord MakeTimeRecord(int year, int month, int day, int hour, int minute, int second,
                                    int milliseconds = 0) {
  TimeRecord time;
  time.year = static_cast<std::uint16_t>(year);
  time.month = static_cast<std::uint16_t>(month);
  time.day = static_cast<std::uint16_t>(day);
  time.hour = static_cast<std::uint16_t>(hour);
  time.minute = static_cast<std::uint16_t>(minute);
  time.second = static_cast<std::uint16_t>(second);
  time.milliseconds = static_cast<std::uint16_t>(milliseconds);
  return time;
}

// 32 bits of seconds and 32 bits of fraction, big-endian.
using NtpTimestamp = std::array<std::uint8_t, 8>;
inline constexpr std::size_t kNtpPacketSize = 48;
using NtpPacket = std::array<std::uint8_t, kNtpPacketSize>;
inline constexpr std::uint16_t kNtpPort = 123;

// Tried in this order until one answers.
inline constexpr std::string_view BuiltInNtpServers =
    "ntp.aliyun.com\r\n"
    "ntp1.aliyun.com\r\n"
    "ntp2.aliyun.com\r\n"
    "ntp3.aliyun.com\r\n"
    "ntp4.aliyun.com\r\n"
    "ntp5.aliyun.com\r\n"
    "ntp6.aliyun.com\r\n"
    "ntp7.aliyun.com\r\n"
    "cn.pool.ntp.org\r\n"
    "ntp.ntsc.ac.cn\r\n"
    "time.pool.aliyun.com";

// The pieces of `list` between CR LF pairs, in order; empty pieces are left
// out.
std::vector<std::string> SplitServerList(std::string_view list);

// The first 40 octets of every request: leap indicator 0, version 3, mode 3
// (client), everything else zero.
inline constexpr std::string_view kNtpRequestHeaderHex =
    "1B000000000000000000000000000000000000000000000000000000000000000000000000000000";

// Two hexadecimal digits (either case) per octet. Empty when the text has an
// odd length or a character that is not a hexadecimal digit.
std::vector<std::uint8_t> DecodeHexOctets(std::string_view hex);

// The 48-octet request: the decoded header, then `transmit`.
NtpPacket BuildNtpRequest(const NtpTimestamp& transmit);
// The same with the transmit timestamp of `utc`.
NtpPacket BuildNtpRequest(const TimeRecord& utc);

// Times from 2036-02-07 06:28:16 UTC on wrap to era 1, whose seconds count
// from that moment (RFC 4330). A record that names no date gives zeros.
NtpTimestamp EncodeNtpTimestamp(const TimeRecord& utc);
// Seconds with the top bit set lie in era 0 (1968-01-20 03:14:08 to
// 2036-02-07 06:28:15), with it clear in era 1 (2036-02-07 06:28:16 to
// 2104-02-26 09:42:23).
TimeRecord DecodeNtpTimestamp(const NtpTimestamp& timestamp);

// Octets 32 to 39 of a reply, the server's receive time; zeros when the reply
// is too short to hold it.
NtpTimestamp ReceiveTimestampOf(std::span<const std::uint8_t> reply);
// Octets 40 to 47 of a reply, the server's transmit time; zeros when the reply
// is too short to hold it.
NtpTimestamp TransmitTimestampOf(std::span<const std::uint8_t> reply);

// True for a reply that answers our request: at least 48 octets, mode 4
// (server), version 1 to 4, origin timestamp equal to `our_transmit`,
// stratum 1 to 15, leap indicator other than 3 (clock not synchronised) and
// non-zero receive and transmit timestamps.
// A stratum-0 reply that otherwise answers our request is a kiss-o'-death:
// the result is false and `kiss_code` (when given) receives the four
// characters of its reference identifier; in every other case it is cleared.
bool IsUsableReply(std::span<const std::uint8_t> reply, const NtpTimestamp& our_transmit,
                   std::string* kiss_code = nullptr);
// Kiss codes after which a server is not to be asked again.
bool KissDropsServer(std::string_view kiss_code);

// Adds eight hours to year..hour, carrying into day, month and year; minute,
// second and milliseconds are copied. A record that names no date gives an
// all-zero record.
TimeRecord UtcToBeijing(const TimeRecord& utc);

// year-month-day hour:minute:second:milliseconds, no leading zeros:
// 2024-3-5 14:7:9:45.
std::string FormatTimeWithMillis(const TimeRecord& time);

// The whole second of the record (milliseconds dropped); 0 for a record that
// names no date.
DateTime TimeRecordToDateTime(const TimeRecord& time);

// What a query that no server answered returns: 1970-01-01 00:00:00.000.
TimeRecord NtpFailureTime();

}  // namespace vantrel
