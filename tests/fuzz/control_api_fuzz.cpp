// libFuzzer harness over the control port's request handling: routing with
// query decoding, the values of changes, the token, the view key and the Host
// checks. Input lines: method, target, Host header, Authorization header,
// token. Besides crashes and sanitizer findings it checks what must always
// hold. The Host line is also tried as an Origin, and as the view key.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "remote/control_api.h"

namespace {

using namespace vantrel::remote;

std::string_view NextLine(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return line;
}

void Require(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view method = NextLine(rest);
  const std::string_view target = NextLine(rest);
  const std::string_view host = NextLine(rest);
  const std::string_view authorization = NextLine(rest);
  const std::string_view token = rest;

  const RoutedRequest routed = RouteRequest(method, target);
  Require(routed.status == 0 || (!routed.error.empty() && routed.query.empty()));
  if (routed.status == 0) {
    Require(!target.empty() && target.front() == '/');
    if (IsChange(routed.route)) {
      const ParsedChange parsed = ParseChange(routed.route, routed.query);
      Require(parsed.change.has_value() != !parsed.error.empty());
      if (parsed.change && routed.route == Route::Start) {
        // What a change stores reads back as itself.
        Require(ParseStartText(parsed.change->startTime) == parsed.change->startTime);
      }
      if (parsed.change && routed.route == Route::Length) {
        Require(ParseWholeNumber(parsed.change->programmeMinutes, kMaxMinutes) ==
                parsed.change->programmeMinutes);
      }
    }
    // Let in only with the token for a change; with the key or the token for
    // reading under a key; reading open without one.
    const std::string_view path = target.substr(0, target.find('?'));
    const Credentials given = CredentialsOf(routed.query, authorization);
    const bool tokenRight = !token.empty() && given.token == token;
    const bool keyRight = !host.empty() && given.key == host;
    const Access access = CheckAccess(routed.route, path, host, token, given);
    Require(access.status == 0 || access.status == 401 || access.status == 403);
    Require((access.status == 0) == access.error.empty());
    if (IsChange(routed.route)) {
      Require((access.status == 0) == tokenRight);
    } else if (!host.empty() && NeedsViewKey(routed.route, path)) {
      Require((access.status == 0) == (tokenRight || keyRight));
    } else {
      Require(access.status == 0);
      Require(CheckAccess(routed.route, path, {}, token, given).status == 0);
    }
  }

  // Each line on its own through the value readers.
  for (const std::string_view text : {target, host, token}) {
    if (const auto start = ParseStartText(text)) Require(ParseStartText(*start) == *start);
    if (const auto number = ParseWholeNumber(text, kMaxWaitSeconds)) {
      Require(!number->empty() && number->size() <= 6);
    }
    ParseOnOff(text);
  }

  const std::optional<std::string> bearer = BearerToken(authorization);
  Require(!bearer || !bearer->empty());
  Require(TokenMatches(token, token) == !token.empty());
  if (bearer) Require(TokenMatches(token, *bearer) == (!token.empty() && *bearer == token));
  Require(!TokenMatches({}, token));

  const std::vector<std::string> names = {std::string(token), "STUDIO-PC", "10.0.0.5"};
  if (HostAllowed(host, names)) Require(!host.empty());
  // An Origin the feed takes is http:// and a name the Host check takes.
  if (OriginAllowed(host, 8750, names)) {
    Require(host.size() > 7 && HostAllowed(host.substr(7), names));
  }
  return 0;
}
