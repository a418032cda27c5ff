#pragma once
// Where the program's events are sent ([远程控制] 事件OSC and 事件HTTP): OSC
// targets as host:port and HTTP URLs (http:// only), each a list separated by
// spaces (as SplitList in ip_ranges.h). Portable; the entries are ASCII.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::osc {

// The most targets of each kind a list may name.
inline constexpr std::size_t kMaxEventTargets = 16;
// The longest URL taken.
inline constexpr std::size_t kMaxUrlLength = 2048;

// A host as a target names it: an IPv4 address, an IPv6 address (in brackets
// in the texts, without them here) or a DNS name (letters, digits, hyphens,
// dots; labels of 1..63 characters, not starting or ending with a hyphen; 253
// characters at most; not all digits and dots unless an IPv4 address).
bool IsValidHost(std::string_view host);

struct OscTarget {
  std::string host;  // IPv6 without brackets
  std::uint16_t port = 0;
  friend bool operator==(const OscTarget&, const OscTarget&) = default;
};

// "127.0.0.1:9000", "lightdesk:53000", "[::1]:9000"; the port 1..65535.
std::optional<OscTarget> ParseOscTarget(std::string_view text);

struct HttpTarget {
  std::string url;     // as given
  std::string host;    // IPv6 without brackets
  std::uint16_t port = 80;
  std::string target;  // path and query, "/" when the URL has none; may hold {placeholders}
  friend bool operator==(const HttpTarget&, const HttpTarget&) = default;
};

// http://host[:port][/path][?query]: the scheme in any case; no user, no
// fragment; the path and query of URL characters (unreserved, sub-delims,
// ':', '@', '/', '?', %XX escapes) and braces for the placeholders the sender
// fills in.
std::optional<HttpTarget> ParseHttpTarget(std::string_view text);

template <typename Target>
struct ParsedTargets {
  std::optional<std::vector<Target>> targets;  // empty for an empty text
  std::string badEntry;  // the first entry that cannot be used, when no targets
  std::string error;     // why, when no targets
};

ParsedTargets<OscTarget> ParseOscTargets(std::string_view text);
ParsedTargets<HttpTarget> ParseHttpTargets(std::string_view text);

}  // namespace vantrel::osc
