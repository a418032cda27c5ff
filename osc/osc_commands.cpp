#include "osc/osc_commands.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vantrel::osc {

namespace {

// The addresses whose arguments are the API's parameters, in order.
struct ValueRoute {
  std::string_view address;  // after the prefix
  std::string_view path;
  std::initializer_list<std::string_view> parameters;
};

const ValueRoute kValueRoutes[] = {
    {"/start", "/api/start", {"at"}},
    {"/length", "/api/length", {"minutes"}},
    {"/autoreset", "/api/autoreset", {"on", "wait"}},
    {"/autoreset/wait", "/api/autoreset", {"wait"}},
};

bool IsPathCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '/';
}

bool IsPatternCharacter(char c) { return std::string_view("*?[]{}").find(c) != std::string_view::npos; }

template <typename Real>
std::string RealText(Real value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < Real(1e15)) {
    return std::to_string(static_cast<long long>(value));
  }
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// An argument as the text of a query value; nothing for a type that carries none.
std::optional<std::string> ValueText(const Argument& argument) {
  return std::visit(
      [](const auto& value) -> std::optional<std::string> {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
          return std::to_string(value);
        } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
          return RealText(value);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return value;
        } else if constexpr (std::is_same_v<T, bool>) {
          return std::string(value ? "true" : "false");
        } else {
          return std::nullopt;
        }
      },
      argument);
}

enum class Press { Press, Release, Invalid };

// A button's argument: pressed unless 0 or F.
Press ButtonPress(const Argument& argument) {
  return std::visit(
      [](const auto& value) -> Press {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
          return value == 0 ? Press::Release : Press::Press;
        } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
          if (std::isnan(value)) return Press::Invalid;
          return value == 0 ? Press::Release : Press::Press;
        } else if constexpr (std::is_same_v<T, bool>) {
          return value ? Press::Press : Press::Release;
        } else if constexpr (std::is_same_v<T, Impulse>) {
          return Press::Press;
        } else {
          return Press::Invalid;
        }
      },
      argument);
}

OscRequest Refuse(std::string error) {
  OscRequest result;
  result.kind = OscRequest::Kind::Refused;
  result.error = std::move(error);
  return result;
}

bool IsUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

void AppendEncoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    if (IsUnreserved(c)) {
      out += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
}

}  // namespace

std::string ApiRequest::Target() const {
  std::string target = path;
  char separator = '?';
  for (const auto& [name, value] : query) {
    target += separator;
    separator = '&';
    AppendEncoded(target, name);
    target += '=';
    AppendEncoded(target, value);
  }
  return target;
}

OscRequest OscToApiRequest(const Message& message) {
  const std::string_view address = message.address;
  if (address.size() <= kAddressPrefix.size() + 1 || !address.starts_with(kAddressPrefix) ||
      address[kAddressPrefix.size()] != '/') {
    return Refuse("not an address under /vantrel/");
  }
  const std::string_view rest = address.substr(kAddressPrefix.size());
  for (const char c : rest) {
    if (IsPatternCharacter(c)) return Refuse("address patterns are not taken");
    if (!IsPathCharacter(c)) return Refuse("address not a plain path");
  }

  OscRequest result;
  result.kind = OscRequest::Kind::Request;
  result.request.method = "POST";
  for (const ValueRoute& route : kValueRoutes) {
    if (route.address != rest) continue;
    result.request.path = std::string(route.path);
    if (message.arguments.size() > route.parameters.size()) {
      return Refuse("more arguments than " + std::to_string(route.parameters.size()));
    }
    auto name = route.parameters.begin();
    for (const Argument& argument : message.arguments) {
      std::optional<std::string> text = ValueText(argument);
      if (!text) return Refuse(std::string("argument of type '") + TypeTag(argument) + "' not taken");
      result.request.query.emplace_back(std::string(*name++), std::move(*text));
    }
    return result;
  }

  result.request.path = "/api" + std::string(rest);
  if (message.arguments.size() > 1) return Refuse("more arguments than 1");
  if (message.arguments.size() == 1) {
    switch (ButtonPress(message.arguments.front())) {
      case Press::Press:
        break;
      case Press::Release:
        result.kind = OscRequest::Kind::Release;
        break;
      case Press::Invalid:
        return Refuse(std::string("argument of type '") + TypeTag(message.arguments.front()) +
                      "' not taken");
    }
  }
  return result;
}

OscChange OscToChange(const Message& message) {
  OscChange result;
  const OscRequest request = OscToApiRequest(message);
  switch (request.kind) {
    case OscRequest::Kind::Refused:
      result.error = request.error;
      return result;
    case OscRequest::Kind::Release:
    case OscRequest::Kind::Request:
      break;
  }
  const remote::RoutedRequest routed =
      remote::RouteRequest(request.request.method, request.request.Target());
  if (routed.status != 0) {
    result.error = routed.error;
    return result;
  }
  if (request.kind == OscRequest::Kind::Release && remote::IsChange(routed.route)) {
    result.release = true;
    return result;
  }
  if (!remote::IsChange(routed.route)) {
    result.error = "not a change";
    return result;
  }
  remote::ParsedChange parsed = remote::ParseChange(routed.route, routed.query);
  result.change = std::move(parsed.change);
  result.error = std::move(parsed.error);
  return result;
}

}  // namespace vantrel::osc
