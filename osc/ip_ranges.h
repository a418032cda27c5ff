#pragma once
// IP addresses and ranges, for the senders whose OSC messages are taken
// ([远程控制] OSC来源): a list of IPv4 or IPv6 addresses and CIDR ranges
// ("10.0.0.5 192.168.1.0/24, fd00::/8"). Loopback always counts: whatever runs
// on this machine could change config.ini itself. Portable; the texts are ASCII.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::osc {

// The entries of a list as config.ini holds one (GBK): separated by spaces,
// tabs, commas, and the full-width comma and space a Chinese keyboard types
// ("，" and "　"). Empty entries are dropped.
std::vector<std::string_view> SplitList(std::string_view text);

struct IpAddress {
  bool v4 = false;
  // IPv4: the first four bytes, the rest zero. IPv6: all sixteen, network order.
  std::array<std::uint8_t, 16> bytes{};
  friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// 192.168.1.5 (four decimal parts to 255, no leading zeros) or an IPv6 address
// (with at most one ::, optionally ending in a dotted IPv4 part). An IPv4
// address written as IPv6 (::ffff:10.0.0.5, as a dual-stack socket reports
// it) is the IPv4 address. A zone (%eth0) is taken off when
// `allowZone`. Nothing for anything else.
std::optional<IpAddress> ParseIpAddress(std::string_view text, bool allowZone = false);

struct IpRange {
  IpAddress base;  // host bits cleared
  int prefix = 0;  // 0..32 (IPv4) or 0..128 (IPv6)
  bool Contains(const IpAddress& address) const;
  friend bool operator==(const IpRange&, const IpRange&) = default;
};

// An address (a range of that address alone) or address/prefix; host bits
// given are cleared (192.168.1.7/24 is 192.168.1.0/24). "localhost" is the
// loopback ranges' stand-in and is not read here.
std::optional<IpRange> ParseIpRange(std::string_view text);

struct SenderList {
  std::vector<IpRange> ranges;  // besides loopback
  friend bool operator==(const SenderList&, const SenderList&) = default;
};

struct ParsedSenderList {
  std::optional<SenderList> list;
  std::string badEntry;  // the first entry that is not an address or range, when no list
};

// The entries are separated as SplitList separates them; "localhost"
// stands for loopback. An empty text allows loopback only.
ParsedSenderList ParseSenderList(std::string_view text);

// The message that refuses an OSC来源 "保存" cannot take (GBK), naming the
// first entry that is no address or range; nothing when the list is usable.
std::optional<std::string> SenderListProblem(std::string_view text);

// Whether a sender may send: loopback (127.0.0.0/8, ::1) or in the list.
bool SenderAllowed(const SenderList& list, const IpAddress& sender);
// The same for an address as text (a zone is ignored); false when it is not one.
bool SenderAllowed(const SenderList& list, std::string_view sender);

bool IsLoopback(const IpAddress& address);

// The address as text: dotted IPv4, or IPv6 with the longest run of zero
// groups as :: (RFC 5952).
std::string IpAddressText(const IpAddress& address);

}  // namespace vantrel::osc
