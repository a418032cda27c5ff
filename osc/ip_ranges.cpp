#include "osc/ip_ranges.h"

#include <algorithm>

namespace vantrel::osc {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::array<std::uint8_t, 4>> ParseV4(std::string_view text) {
  std::array<std::uint8_t, 4> bytes{};
  std::size_t part = 0;
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view digits = text.substr(0, dot);
    if (part >= 4 || digits.empty() || digits.size() > 3) return std::nullopt;
    if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
    int value = 0;
    for (const char c : digits) {
      if (!IsDigit(c)) return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return std::nullopt;
    bytes[part++] = static_cast<std::uint8_t>(value);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  if (part != 4) return std::nullopt;
  return bytes;
}

// Colon-separated groups of one to four hex digits; the last may be a dotted
// IPv4 part (two groups) when `v4Last`.
bool ParseGroups(std::string_view text, bool v4Last, std::vector<std::uint16_t>& groups) {
  if (text.empty()) return true;
  while (true) {
    const std::size_t colon = text.find(':');
    const std::string_view group = text.substr(0, colon);
    if (colon == std::string_view::npos && v4Last && group.find('.') != std::string_view::npos) {
      const auto v4 = ParseV4(group);
      if (!v4) return false;
      groups.push_back(static_cast<std::uint16_t>((*v4)[0] << 8 | (*v4)[1]));
      groups.push_back(static_cast<std::uint16_t>((*v4)[2] << 8 | (*v4)[3]));
      return true;
    }
    if (group.empty() || group.size() > 4) return false;
    int value = 0;
    for (const char c : group) {
      const int digit = HexValue(c);
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    groups.push_back(static_cast<std::uint16_t>(value));
    if (groups.size() > 8) return false;
    if (colon == std::string_view::npos) return true;
    text.remove_prefix(colon + 1);
  }
}

std::optional<std::array<std::uint8_t, 16>> ParseV6(std::string_view text) {
  std::vector<std::uint16_t> head;
  std::vector<std::uint16_t> tail;
  const std::size_t gap = text.find("::");
  if (gap == std::string_view::npos) {
    if (!ParseGroups(text, true, head) || head.size() != 8) return std::nullopt;
  } else {
    if (text.find("::", gap + 1) != std::string_view::npos) return std::nullopt;
    if (!ParseGroups(text.substr(0, gap), false, head) ||
        !ParseGroups(text.substr(gap + 2), true, tail) || head.size() + tail.size() > 7) {
      return std::nullopt;
    }
  }
  std::array<std::uint16_t, 8> groups{};
  std::copy(head.begin(), head.end(), groups.begin());
  std::copy(tail.begin(), tail.end(), groups.end() - static_cast<std::ptrdiff_t>(tail.size()));
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < 8; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(groups[i]);
  }
  return bytes;
}

IpAddress FromV4(const std::array<std::uint8_t, 4>& v4) {
  IpAddress address;
  address.v4 = true;
  std::copy(v4.begin(), v4.end(), address.bytes.begin());
  return address;
}

// The length of the separator at the start of `text`, 0 when there is none.
std::size_t SeparatorLength(std::string_view text) {
  if (text.empty()) return 0;
  if (text.front() == ' ' || text.front() == '\t' || text.front() == ',') return 1;
  // GBK "，" (A3 AC) and "　" (A1 A1).
  if (text.starts_with("\xA3\xAC") || text.starts_with("\xA1\xA1")) return 2;
  return 0;
}

}  // namespace

std::optional<IpAddress> ParseIpAddress(std::string_view text, bool allowZone) {
  if (text.find(':') == std::string_view::npos) {
    const auto v4 = ParseV4(text);
    if (!v4) return std::nullopt;
    return FromV4(*v4);
  }
  const std::size_t zone = text.find('%');
  if (zone != std::string_view::npos) {
    if (!allowZone || zone + 1 == text.size()) return std::nullopt;
    text = text.substr(0, zone);
  }
  const auto v6 = ParseV6(text);
  if (!v6) return std::nullopt;
  const bool mapped = std::all_of(v6->begin(), v6->begin() + 10, [](std::uint8_t b) { return b == 0; }) &&
                      (*v6)[10] == 0xFF && (*v6)[11] == 0xFF;
  if (mapped) return FromV4({(*v6)[12], (*v6)[13], (*v6)[14], (*v6)[15]});
  IpAddress address;
  address.bytes = *v6;
  return address;
}

bool IpRange::Contains(const IpAddress& address) const {
  if (address.v4 != base.v4) return false;
  for (int bit = 0; bit < prefix; bit += 8) {
    const int bits = std::min(8, prefix - bit);
    const auto mask = static_cast<std::uint8_t>(0xFF << (8 - bits));
    if ((address.bytes[bit / 8] & mask) != base.bytes[bit / 8]) return false;
  }
  return true;
}

std::optional<IpRange> ParseIpRange(std::string_view text) {
  const std::size_t slash = text.find('/');
  const auto address = ParseIpAddress(text.substr(0, slash));
  if (!address) return std::nullopt;
  const int maxPrefix = address->v4 ? 32 : 128;
  IpRange range;
  range.base = *address;
  range.prefix = maxPrefix;
  if (slash != std::string_view::npos) {
    // An IPv4 address written as IPv6 keeps an IPv6 prefix length.
    const bool mappedForm = address->v4 && text.substr(0, slash).find(':') != std::string_view::npos;
    const std::string_view digits = text.substr(slash + 1);
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
    int prefix = 0;
    for (const char c : digits) {
      if (!IsDigit(c)) return std::nullopt;
      prefix = prefix * 10 + (c - '0');
    }
    if (mappedForm) {
      if (prefix < 96 || prefix > 128) return std::nullopt;
      prefix -= 96;
    }
    if (prefix > maxPrefix) return std::nullopt;
    range.prefix = prefix;
  }
  for (int bit = 0; bit < 128; bit += 8) {
    const int bits = std::clamp(range.prefix - bit, 0, 8);
    range.base.bytes[bit / 8] &= static_cast<std::uint8_t>(0xFF00 >> bits);
  }
  return range;
}

std::vector<std::string_view> SplitList(std::string_view text) {
  std::vector<std::string_view> entries;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i <= text.size()) {
    const std::size_t separator = i == text.size() ? 1 : SeparatorLength(text.substr(i));
    if (separator == 0) {
      ++i;
      continue;
    }
    if (i > start) entries.push_back(text.substr(start, i - start));
    i += separator;
    start = i;
  }
  return entries;
}

ParsedSenderList ParseSenderList(std::string_view text) {
  SenderList list;
  for (const std::string_view entry : SplitList(text)) {
    if (entry == "localhost") continue;
    const auto range = ParseIpRange(entry);
    if (!range) return {std::nullopt, std::string(entry)};
    if (std::find(list.ranges.begin(), list.ranges.end(), *range) == list.ranges.end()) {
      list.ranges.push_back(*range);
    }
  }
  return {std::move(list), {}};
}

std::optional<std::string> SenderListProblem(std::string_view text) {
  const ParsedSenderList parsed = ParseSenderList(text);
  if (parsed.list) return std::nullopt;
  return "OSC来源“" + parsed.badEntry +
         "”无法识别：请填写IP地址或网段，例如 192.168.1.20 或 192.168.1.0/24，多个以空格分隔"
         "（本机总是允许）。参数未保存。";
}

bool IsLoopback(const IpAddress& address) {
  if (address.v4) return address.bytes[0] == 127;
  IpAddress one;
  one.bytes[15] = 1;
  return address == one;
}

bool SenderAllowed(const SenderList& list, const IpAddress& sender) {
  if (IsLoopback(sender)) return true;
  return std::any_of(list.ranges.begin(), list.ranges.end(),
                     [&](const IpRange& range) { return range.Contains(sender); });
}

bool SenderAllowed(const SenderList& list, std::string_view sender) {
  const auto address = ParseIpAddress(sender, true);
  return address && SenderAllowed(list, *address);
}

std::string IpAddressText(const IpAddress& address) {
  if (address.v4) {
    return std::to_string(address.bytes[0]) + "." + std::to_string(address.bytes[1]) + "." +
           std::to_string(address.bytes[2]) + "." + std::to_string(address.bytes[3]);
  }
  std::array<unsigned, 8> groups{};
  for (std::size_t i = 0; i < 8; ++i) groups[i] = address.bytes[2 * i] << 8 | address.bytes[2 * i + 1];
  // The longest run of two or more zero groups, the first of equals.
  int bestStart = -1;
  int bestLength = 1;
  for (int i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && groups[j] == 0) ++j;
    if (j - i > bestLength) {
      bestStart = i;
      bestLength = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 8; ++i) {
    if (i == bestStart) {
      text += "::";
      i += bestLength - 1;
      continue;
    }
    if (!text.empty() && text.back() != ':') text += ':';
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (groups[i] >> shift) & 15;
      if (digit != 0 || started || shift == 0) {
        text += kHex[digit];
        started = true;
      }
    }
  }
  return text;
}

}  // namespace vantrel::osc
