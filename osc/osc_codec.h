#pragma once
// OSC 1.0 packets: messages and bundles, read from a UDP datagram and written
// for one. Portable, no library.
//
// Reading is strict: every size is checked against the packet, every string
// must end in a NUL padded with NULs to a multiple of four bytes, a blob's
// padding must be zero, nothing may follow the last argument or element. A
// packet that breaks any rule is refused as a whole (no message of it is
// used), and so is one beyond the caps below. Argument types: i f s b h d T F
// N I; any other type tag (t c r m S, arrays) refuses the packet, since its
// size cannot be known. A message without a type tag string (older senders)
// reads as one without arguments.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantrel::osc {

// The caps on a packet that is read. Larger packets, more messages in one or
// deeper nesting of bundles are refused.
inline constexpr std::size_t kMaxPacketBytes = 8192;
inline constexpr std::size_t kMaxMessages = 32;
inline constexpr int kMaxBundleDepth = 8;  // a bundle at the top is depth 1

// The time tag that means "now" (seconds 0, fraction 1).
inline constexpr std::uint64_t kImmediately = 1;

struct Blob {
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const Blob&, const Blob&) = default;
};
struct Nil {
  friend bool operator==(const Nil&, const Nil&) = default;
};
struct Impulse {
  friend bool operator==(const Impulse&, const Impulse&) = default;
};

// i: int32_t, f: float, s: std::string (any bytes but NUL), b: Blob,
// h: int64_t, d: double, T/F: bool, N: Nil, I: Impulse.
using Argument =
    std::variant<std::int32_t, float, std::string, Blob, std::int64_t, double, bool, Nil, Impulse>;

// The type tag of an argument: 'i', 'f', 's', 'b', 'h', 'd', 'T', 'F', 'N', 'I'.
char TypeTag(const Argument& argument);

// Whether two arguments are the same value of the same type; floating-point
// values compare by their bits (a NaN equals itself, 0 differs from -0).
bool SameArgument(const Argument& a, const Argument& b);

struct Message {
  std::string address;  // starts with '/', printable ASCII without spaces
  std::vector<Argument> arguments;
  friend bool operator==(const Message& a, const Message& b);
};

// A packet as sent: one message, or a bundle of elements.
struct Packet {
  bool isBundle = false;
  Message message;                        // when not a bundle
  std::uint64_t timeTag = kImmediately;   // when a bundle: NTP format
  std::vector<Packet> elements;           // when a bundle: in order
  friend bool operator==(const Packet& a, const Packet& b);
};

struct ParsedPacket {
  std::optional<Packet> packet;
  std::string error;  // what is wrong, when there is no packet
};

// A datagram as a packet, or why it is refused.
ParsedPacket ParsePacket(std::span<const std::uint8_t> datagram);

struct DecodedPacket {
  bool ok = false;
  std::vector<Message> messages;  // every message, bundles opened, in order
  std::string error;              // when not ok (no messages then)
};

// A datagram as its messages, bundles flattened. Time tags are not kept: a
// message is used when it arrives.
DecodedPacket DecodePacket(std::span<const std::uint8_t> datagram);

// Whether `address` is one a message may carry: '/' first, then printable
// ASCII (0x21..0x7E).
bool IsValidAddress(std::string_view address);

// The bytes of a message, of a packet, of a bundle of messages. Nothing when
// the address is not valid, a string holds a NUL, a blob is over 2 GiB or
// bundles nest deeper than kMaxBundleDepth.
std::optional<std::vector<std::uint8_t>> EncodeMessage(const Message& message);
std::optional<std::vector<std::uint8_t>> EncodePacket(const Packet& packet);
std::optional<std::vector<std::uint8_t>> EncodeBundle(std::span<const Message> messages,
                                                      std::uint64_t timeTag = kImmediately);

}  // namespace vantrel::osc
