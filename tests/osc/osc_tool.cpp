// The program's OSC reader and writer on the command line, for checking them
// against another OSC implementation (osc_interop.test.js). Reads lines from
// standard input and answers each with one line of JSON:
//   decode <hex>   {"packet": P} or {"error": "..."}
//   encode <json>  {"hex": "..."} or {"error": "..."}
//   changes <hex>  {"changes": [C, ...]} or {"error": "..."}, C one of
//                  {"change": {...}}, {"release": true}, {"refused": "..."}
// P as the npm package "osc" writes packets with metadata: a message is
// {"address": A, "args": [{"type": T, "value": V}, ...]}, a bundle
// {"timeTag": {"raw": [seconds, fraction]}, "packets": [P, ...]}. Values: i f d
// numbers, s a string, b hex, h a decimal string, T true, F false, N and I null.

#include <cstdint>
#include <iostream>
#include <limits>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "osc/osc_codec.h"
#include "osc/osc_commands.h"

namespace {

using nlohmann::json;
using namespace vantrel::osc;

std::string ToHex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> FromHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int value = 0;
    for (const char c : text.substr(i, 2)) {
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) return std::nullopt;
      value = value * 16 + digit;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return bytes;
}

json ArgumentJson(const Argument& argument) {
  json value = std::visit(
      [](const auto& v) -> json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, double>) {
          return v;
        } else if constexpr (std::is_same_v<T, float>) {
          return static_cast<double>(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, Blob>) {
          return ToHex(v.bytes);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return std::to_string(v);
        } else if constexpr (std::is_same_v<T, bool>) {
          return v;
        } else {
          return nullptr;
        }
      },
      argument);
  return json{{"type", std::string(1, TypeTag(argument))}, {"value", std::move(value)}};
}

json PacketJson(const Packet& packet) {
  if (!packet.isBundle) {
    json args = json::array();
    for (const Argument& argument : packet.message.arguments) args.push_back(ArgumentJson(argument));
    return json{{"address", packet.message.address}, {"args", std::move(args)}};
  }
  json packets = json::array();
  for (const Packet& element : packet.elements) packets.push_back(PacketJson(element));
  return json{{"timeTag",
               {{"raw", {static_cast<std::uint32_t>(packet.timeTag >> 32),
                         static_cast<std::uint32_t>(packet.timeTag)}}}},
              {"packets", std::move(packets)}};
}

Argument ArgumentFromJson(const json& description) {
  const std::string type = description.at("type").get<std::string>();
  if (type.size() != 1) throw std::runtime_error("type not one letter: " + type);
  const json& value = description.contains("value") ? description.at("value") : json();
  switch (type[0]) {
    case 'i': return value.get<std::int32_t>();
    case 'f': return static_cast<float>(value.get<double>());
    case 'd': return value.get<double>();
    case 's': return value.get<std::string>();
    case 'h': return static_cast<std::int64_t>(std::stoll(value.get<std::string>()));
    case 'b': {
      const auto bytes = FromHex(value.get<std::string>());
      if (!bytes) throw std::runtime_error("blob not hex");
      return Blob{*bytes};
    }
    case 'T': return true;
    case 'F': return false;
    case 'N': return Nil{};
    case 'I': return Impulse{};
    default: throw std::runtime_error("unknown type " + type);
  }
}

Packet PacketFromJson(const json& description) {
  Packet packet;
  if (description.contains("address")) {
    packet.message.address = description.at("address").get<std::string>();
    if (description.contains("args")) {
      for (const json& argument : description.at("args")) {
        packet.message.arguments.push_back(ArgumentFromJson(argument));
      }
    }
    return packet;
  }
  packet.isBundle = true;
  const json& raw = description.at("timeTag").at("raw");
  packet.timeTag = (std::uint64_t{raw.at(0).get<std::uint32_t>()} << 32) | raw.at(1).get<std::uint32_t>();
  for (const json& element : description.at("packets")) packet.elements.push_back(PacketFromJson(element));
  return packet;
}

std::string RouteName(vantrel::remote::Route route) {
  using vantrel::remote::Route;
  switch (route) {
    case Route::Start: return "start";
    case Route::StartNextDay: return "start/next-day";
    case Route::Length: return "length";
    case Route::AutoReset: return "autoreset";
    case Route::ClockShow: return "clock/show";
    case Route::ClockHide: return "clock/hide";
    case Route::ClockToggle: return "clock/toggle";
    default: return "route " + std::to_string(static_cast<int>(route));
  }
}

json ChangeJson(const Message& message) {
  const OscChange result = OscToChange(message);
  if (result.release) return json{{"release", true}};
  if (!result.change) return json{{"refused", result.error}};
  const vantrel::remote::Change& change = *result.change;
  json out{{"route", RouteName(change.route)}};
  if (!change.startTime.empty()) out["startTime"] = change.startTime;
  if (!change.programmeMinutes.empty()) out["programmeMinutes"] = change.programmeMinutes;
  if (change.autoReset) out["autoReset"] = *change.autoReset;
  if (change.resetWait) out["resetWait"] = *change.resetWait;
  return json{{"change", std::move(out)}};
}

json Answer(const std::string& line) {
  const std::size_t space = line.find(' ');
  const std::string command = line.substr(0, space);
  const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
  if (command == "decode" || command == "changes") {
    const auto bytes = FromHex(rest);
    if (!bytes) return json{{"error", "not hex"}};
    if (command == "decode") {
      const ParsedPacket parsed = ParsePacket(*bytes);
      if (!parsed.packet) return json{{"error", parsed.error}};
      return json{{"packet", PacketJson(*parsed.packet)}};
    }
    const DecodedPacket decoded = DecodePacket(*bytes);
    if (!decoded.ok) return json{{"error", decoded.error}};
    json changes = json::array();
    for (const Message& message : decoded.messages) changes.push_back(ChangeJson(message));
    return json{{"changes", std::move(changes)}};
  }
  if (command == "encode") {
    try {
      const auto bytes = EncodePacket(PacketFromJson(json::parse(rest)));
      if (!bytes) return json{{"error", "cannot be written"}};
      return json{{"hex", ToHex(*bytes)}};
    } catch (const std::exception& error) {
      return json{{"error", error.what()}};
    }
  }
  return json{{"error", "unknown command: " + command}};
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::cout << Answer(line).dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
  }
  return 0;
}
