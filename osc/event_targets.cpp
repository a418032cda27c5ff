#include "osc/event_targets.h"

#include "osc/ip_ranges.h"

namespace vantrel::osc {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::optional<std::uint16_t> ParsePort(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  long value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

bool IsDnsName(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  bool allDigitsAndDots = true;
  std::size_t labelLength = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '.') {
      if (labelLength == 0 || labelLength > 63) return false;
      if (name[i - 1] == '-' || name[i - labelLength] == '-') return false;
      labelLength = 0;
      continue;
    }
    const char c = name[i];
    if (!IsAlpha(c) && !IsDigit(c) && c != '-') return false;
    if (!IsDigit(c)) allDigitsAndDots = false;
    ++labelLength;
  }
  return !allDigitsAndDots;
}

// host:port or [v6]:port, the host valid: the host without brackets and the port text.
std::optional<std::pair<std::string, std::string_view>> SplitHostPort(std::string_view text,
                                                                      bool portRequired) {
  std::string_view host;
  std::string_view port;
  bool hasPort = false;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
      hasPort = true;
    }
    if (host.find(':') == std::string_view::npos) return std::nullopt;
    const auto address = ParseIpAddress(host);
    if (!address) return std::nullopt;
  } else {
    const std::size_t colon = text.find(':');
    host = text.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = text.substr(colon + 1);
      hasPort = true;
    }
    if (!IsValidHost(host) || host.find(':') != std::string_view::npos) return std::nullopt;
  }
  if (portRequired && !hasPort) return std::nullopt;
  if (hasPort && !ParsePort(port)) return std::nullopt;
  return std::pair<std::string, std::string_view>(std::string(host), port);
}

bool IsUrlCharacter(char c) {
  return IsAlpha(c) || IsDigit(c) ||
         std::string_view("-._~!$&'()*+,;=:@/?{}").find(c) != std::string_view::npos;
}

template <typename Target, typename Parse>
ParsedTargets<Target> ParseList(std::string_view text, Parse parse, const char* what) {
  std::vector<Target> targets;
  for (const std::string_view entry : SplitList(text)) {
    std::optional<Target> target = parse(entry);
    if (!target) return {std::nullopt, std::string(entry), std::string("not ") + what};
    if (targets.size() == kMaxEventTargets) {
      return {std::nullopt, std::string(entry),
              "more than " + std::to_string(kMaxEventTargets) + " targets"};
    }
    targets.push_back(std::move(*target));
  }
  return {std::move(targets), {}, {}};
}

}  // namespace

bool IsValidHost(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return ParseIpAddress(host).has_value();
  if (ParseIpAddress(host)) return true;
  return IsDnsName(host);
}

std::optional<OscTarget> ParseOscTarget(std::string_view text) {
  const auto split = SplitHostPort(text, true);
  if (!split) return std::nullopt;
  return OscTarget{split->first, *ParsePort(split->second)};
}

std::optional<HttpTarget> ParseHttpTarget(std::string_view text) {
  constexpr std::string_view kScheme = "http://";
  if (text.size() > kMaxUrlLength || text.size() <= kScheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return std::nullopt;
  }
  const std::string_view rest = text.substr(kScheme.size());
  const std::size_t pathStart = rest.find_first_of("/?");
  const std::string_view authority = rest.substr(0, pathStart);
  const auto split = SplitHostPort(authority, false);
  if (!split) return std::nullopt;
  HttpTarget target;
  target.url = std::string(text);
  target.host = split->first;
  target.port = split->second.empty() ? 80 : *ParsePort(split->second);
  const std::string_view pathAndQuery =
      pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
  for (std::size_t i = 0; i < pathAndQuery.size(); ++i) {
    const char c = pathAndQuery[i];
    if (c == '%') {
      if (i + 2 >= pathAndQuery.size() || !IsHex(pathAndQuery[i + 1]) ||
          !IsHex(pathAndQuery[i + 2])) {
        return std::nullopt;
      }
      i += 2;
      continue;
    }
    if (!IsUrlCharacter(c)) return std::nullopt;
  }
  target.target = std::string(pathAndQuery);
  if (target.target.empty() || target.target.front() == '?') target.target.insert(0, "/");
  return target;
}

ParsedTargets<OscTarget> ParseOscTargets(std::string_view text) {
  return ParseList<OscTarget>(text, ParseOscTarget, "host:port");
}

ParsedTargets<HttpTarget> ParseHttpTargets(std::string_view text) {
  return ParseList<HttpTarget>(text, ParseHttpTarget, "an http:// URL");
}

}  // namespace vantrel::osc
