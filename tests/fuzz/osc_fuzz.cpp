// libFuzzer harness over OSC in: packets read from any bytes, written back and
// read again the same; their messages as changes; and the same bytes as the
// texts of the sender list and the event targets. Besides crashes and
// sanitizer findings it checks what must always hold.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "osc/event_targets.h"
#include "osc/ip_ranges.h"
#include "osc/osc_codec.h"
#include "osc/osc_commands.h"

namespace {

using namespace vantrel::osc;

void Require(bool holds) {
  if (!holds) __builtin_trap();
}

void CheckPacket(std::span<const std::uint8_t> bytes) {
  const ParsedPacket parsed = ParsePacket(bytes);
  const DecodedPacket decoded = DecodePacket(bytes);
  Require(parsed.packet.has_value() == decoded.ok);
  Require(parsed.packet.has_value() == parsed.error.empty());
  Require(decoded.ok == decoded.error.empty());
  Require(decoded.ok || decoded.messages.empty());
  Require(decoded.messages.size() <= kMaxMessages);
  if (!parsed.packet) return;
  Require(bytes.size() <= kMaxPacketBytes && bytes.size() % 4 == 0);

  // Written back: the same bytes, except that a message read without a type
  // tag string gets one (",": four bytes more).
  const auto written = EncodePacket(*parsed.packet);
  Require(written.has_value());
  Require(written->size() >= bytes.size());
  if (written->size() == bytes.size()) {
    Require(std::equal(written->begin(), written->end(), bytes.begin()));
  }
  if (written->size() <= kMaxPacketBytes) {
    const ParsedPacket again = ParsePacket(*written);
    Require(again.packet.has_value() && *again.packet == *parsed.packet);
    Require(EncodePacket(*again.packet) == written);
  }

  for (const Message& message : decoded.messages) {
    Require(IsValidAddress(message.address));
    const auto alone = EncodeMessage(message);
    Require(alone.has_value());
    if (alone->size() <= kMaxPacketBytes) {
      const DecodedPacket single = DecodePacket(*alone);
      Require(single.ok && single.messages.size() == 1 && single.messages[0] == message);
    }
    const OscChange change = OscToChange(message);
    Require(int{change.change.has_value()} + int{change.release} + int{!change.error.empty()} == 1);
    const OscRequest request = OscToApiRequest(message);
    if (change.change || change.release) Require(request.kind != OscRequest::Kind::Refused);
    if (request.kind != OscRequest::Kind::Refused) {
      Require(request.request.path.starts_with("/api/"));
      Require(request.request.Target().find_first_of(" #\r\n") == std::string::npos);
    }
  }
}

void CheckTexts(std::string_view text) {
  if (const auto address = ParseIpAddress(text, true)) {
    Require(ParseIpAddress(IpAddressText(*address)) == address);
  }
  if (const auto range = ParseIpRange(text)) {
    Require(range->Contains(range->base));
    Require(range->prefix >= 0 && range->prefix <= (range->base.v4 ? 32 : 128));
  }
  const ParsedSenderList senders = ParseSenderList(text);
  Require(senders.list.has_value() == senders.badEntry.empty());
  if (senders.list) {
    IpAddress loopback;
    loopback.v4 = true;
    loopback.bytes[0] = 127;
    loopback.bytes[3] = 1;
    Require(SenderAllowed(*senders.list, loopback));
  }
  const auto osc = ParseOscTargets(text);
  if (osc.targets) {
    Require(osc.targets->size() <= kMaxEventTargets);
    for (const OscTarget& target : *osc.targets) Require(target.port != 0 && IsValidHost(target.host));
  } else {
    Require(!osc.badEntry.empty() && !osc.error.empty());
  }
  const auto http = ParseHttpTargets(text);
  if (http.targets) {
    Require(http.targets->size() <= kMaxEventTargets);
    for (const HttpTarget& target : *http.targets) {
      Require(target.port != 0 && IsValidHost(target.host) && !target.target.empty() &&
              target.target.front() == '/');
      Require(target.url.size() <= kMaxUrlLength);
      Require(target.target.find_first_of(" #\r\n\"") == std::string::npos);
    }
  } else {
    Require(!http.badEntry.empty() && !http.error.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckPacket(std::span<const std::uint8_t>(data, size));
  if (size <= 4096) CheckTexts(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
