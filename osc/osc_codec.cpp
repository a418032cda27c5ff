#include "osc/osc_codec.h"

#include <bit>
#include <cstring>
#include <limits>
#include <utility>

namespace vantrel::osc {

namespace {

constexpr std::string_view kBundleTag{"#bundle\0", 8};

std::size_t Padded(std::size_t size) { return (size + 3) & ~std::size_t{3}; }

// Reads one element of a packet front to back; every read checks the bounds.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool AtEnd() const { return position_ == bytes_.size(); }
  std::size_t Remaining() const { return bytes_.size() - position_; }
  std::size_t Position() const { return position_; }

  std::optional<std::uint32_t> Uint32() {
    if (Remaining() < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | bytes_[position_++];
    return value;
  }

  std::optional<std::uint64_t> Uint64() {
    const std::optional<std::uint32_t> high = Uint32();
    if (!high) return std::nullopt;
    const std::optional<std::uint32_t> low = Uint32();
    if (!low) return std::nullopt;
    return (std::uint64_t{*high} << 32) | *low;
  }

  // A string: its bytes up to a NUL, the NUL and up to three more NULs to a
  // multiple of four.
  std::optional<std::string> String() {
    const std::uint8_t* begin = bytes_.data() + position_;
    const void* nul = std::memchr(begin, 0, Remaining());
    if (!nul) return std::nullopt;
    const std::size_t length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - begin);
    const std::size_t total = Padded(length + 1);
    if (total > Remaining()) return std::nullopt;
    for (std::size_t i = length; i < total; ++i) {
      if (begin[i] != 0) return std::nullopt;
    }
    std::string text(reinterpret_cast<const char*>(begin), length);
    position_ += total;
    return text;
  }

  // A blob: its size (int32, not negative), its bytes, zeros to a multiple of four.
  std::optional<Blob> BlobValue() {
    const std::optional<std::uint32_t> size = Uint32();
    if (!size || *size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
      return std::nullopt;
    }
    const std::size_t total = Padded(*size);
    if (total > Remaining()) return std::nullopt;
    const std::uint8_t* begin = bytes_.data() + position_;
    for (std::size_t i = *size; i < total; ++i) {
      if (begin[i] != 0) return std::nullopt;
    }
    Blob blob;
    blob.bytes.assign(begin, begin + *size);
    position_ += total;
    return blob;
  }

  std::span<const std::uint8_t> Take(std::size_t size) {
    const std::span<const std::uint8_t> part = bytes_.subspan(position_, size);
    position_ += size;
    return part;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

struct ParseState {
  std::size_t messages = 0;
  std::string error;
};

std::optional<Packet> Fail(ParseState& state, std::string error) {
  if (state.error.empty()) state.error = std::move(error);
  return std::nullopt;
}

std::optional<Argument> ReadArgument(Reader& reader, char tag) {
  switch (tag) {
    case 'i':
      if (const auto value = reader.Uint32()) return std::bit_cast<std::int32_t>(*value);
      return std::nullopt;
    case 'f':
      if (const auto value = reader.Uint32()) return std::bit_cast<float>(*value);
      return std::nullopt;
    case 'h':
      if (const auto value = reader.Uint64()) return std::bit_cast<std::int64_t>(*value);
      return std::nullopt;
    case 'd':
      if (const auto value = reader.Uint64()) return std::bit_cast<double>(*value);
      return std::nullopt;
    case 's':
      if (auto value = reader.String()) return std::move(*value);
      return std::nullopt;
    case 'b':
      if (auto value = reader.BlobValue()) return std::move(*value);
      return std::nullopt;
    case 'T':
      return true;
    case 'F':
      return false;
    case 'N':
      return Nil{};
    case 'I':
      return Impulse{};
    default:
      return std::nullopt;
  }
}

bool KnownTag(char tag) {
  return std::string_view("ifsbhdTFNI").find(tag) != std::string_view::npos;
}

std::optional<Packet> ParseElement(std::span<const std::uint8_t> bytes, int depth,
                                   ParseState& state) {
  if (bytes.empty() || bytes.size() % 4 != 0) {
    return Fail(state, "size not a multiple of 4");
  }
  Reader reader(bytes);
  Packet packet;
  if (bytes[0] == '#') {
    if (bytes.size() < 16 ||
        std::memcmp(bytes.data(), kBundleTag.data(), kBundleTag.size()) != 0) {
      return Fail(state, "not a bundle");
    }
    if (depth + 1 > kMaxBundleDepth) return Fail(state, "bundles nested too deep");
    reader.Take(kBundleTag.size());
    packet.isBundle = true;
    packet.timeTag = *reader.Uint64();
    while (!reader.AtEnd()) {
      const std::optional<std::uint32_t> size = reader.Uint32();
      if (!size) return Fail(state, "bundle element size cut off");
      if (*size == 0 || *size % 4 != 0 || *size > reader.Remaining()) {
        return Fail(state, "bundle element size wrong");
      }
      std::optional<Packet> element = ParseElement(reader.Take(*size), depth + 1, state);
      if (!element) return std::nullopt;
      packet.elements.push_back(std::move(*element));
    }
    return packet;
  }
  if (bytes[0] != '/') return Fail(state, "neither a message nor a bundle");
  if (++state.messages > kMaxMessages) return Fail(state, "too many messages");
  std::optional<std::string> address = reader.String();
  if (!address) return Fail(state, "address not a padded string");
  if (!IsValidAddress(*address)) return Fail(state, "address not valid");
  packet.message.address = std::move(*address);
  if (reader.AtEnd()) return packet;  // no type tag string
  const std::optional<std::string> tags = reader.String();
  if (!tags) return Fail(state, "type tags not a padded string");
  if (tags->empty() || tags->front() != ',') return Fail(state, "type tags without ','");
  for (std::size_t i = 1; i < tags->size(); ++i) {
    if (!KnownTag((*tags)[i])) {
      return Fail(state, std::string("unsupported type tag '") + (*tags)[i] + "'");
    }
  }
  packet.message.arguments.reserve(tags->size() - 1);
  for (std::size_t i = 1; i < tags->size(); ++i) {
    std::optional<Argument> argument = ReadArgument(reader, (*tags)[i]);
    if (!argument) return Fail(state, std::string("argument '") + (*tags)[i] + "' malformed");
    packet.message.arguments.push_back(std::move(*argument));
  }
  if (!reader.AtEnd()) return Fail(state, "bytes after the last argument");
  return packet;
}

void Flatten(Packet& packet, std::vector<Message>& out) {
  if (!packet.isBundle) {
    out.push_back(std::move(packet.message));
    return;
  }
  for (Packet& element : packet.elements) Flatten(element, out);
}

// Writing.

void PutUint32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutUint64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  PutUint32(out, static_cast<std::uint32_t>(value >> 32));
  PutUint32(out, static_cast<std::uint32_t>(value));
}

void PutPadding(std::vector<std::uint8_t>& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

bool PutString(std::vector<std::uint8_t>& out, std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
  PutPadding(out);
  return true;
}

struct ArgumentWriter {
  std::vector<std::uint8_t>& out;
  bool operator()(std::int32_t value) const {
    PutUint32(out, std::bit_cast<std::uint32_t>(value));
    return true;
  }
  bool operator()(float value) const {
    PutUint32(out, std::bit_cast<std::uint32_t>(value));
    return true;
  }
  bool operator()(const std::string& value) const { return PutString(out, value); }
  bool operator()(const Blob& value) const {
    if (value.bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      return false;
    }
    PutUint32(out, static_cast<std::uint32_t>(value.bytes.size()));
    out.insert(out.end(), value.bytes.begin(), value.bytes.end());
    PutPadding(out);
    return true;
  }
  bool operator()(std::int64_t value) const {
    PutUint64(out, std::bit_cast<std::uint64_t>(value));
    return true;
  }
  bool operator()(double value) const {
    PutUint64(out, std::bit_cast<std::uint64_t>(value));
    return true;
  }
  bool operator()(bool) const { return true; }
  bool operator()(Nil) const { return true; }
  bool operator()(Impulse) const { return true; }
};

bool PutMessage(std::vector<std::uint8_t>& out, const Message& message) {
  if (!IsValidAddress(message.address)) return false;
  PutString(out, message.address);
  std::string tags = ",";
  for (const Argument& argument : message.arguments) tags += TypeTag(argument);
  PutString(out, tags);
  for (const Argument& argument : message.arguments) {
    if (!std::visit(ArgumentWriter{out}, argument)) return false;
  }
  return true;
}

bool PutPacket(std::vector<std::uint8_t>& out, const Packet& packet, int depth) {
  if (!packet.isBundle) return PutMessage(out, packet.message);
  if (depth + 1 > kMaxBundleDepth) return false;
  for (const char c : kBundleTag) out.push_back(static_cast<std::uint8_t>(c));
  PutUint64(out, packet.timeTag);
  for (const Packet& element : packet.elements) {
    const std::size_t sizeAt = out.size();
    PutUint32(out, 0);
    if (!PutPacket(out, element, depth + 1)) return false;
    const std::size_t size = out.size() - sizeAt - 4;
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
    for (int i = 0; i < 4; ++i) {
      out[sizeAt + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    }
  }
  return true;
}

}  // namespace

char TypeTag(const Argument& argument) {
  switch (argument.index()) {
    case 0: return 'i';
    case 1: return 'f';
    case 2: return 's';
    case 3: return 'b';
    case 4: return 'h';
    case 5: return 'd';
    case 6: return std::get<bool>(argument) ? 'T' : 'F';
    case 7: return 'N';
    default: return 'I';
  }
}

bool SameArgument(const Argument& a, const Argument& b) {
  if (a.index() != b.index()) return false;
  if (const float* x = std::get_if<float>(&a)) {
    return std::bit_cast<std::uint32_t>(*x) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  }
  if (const double* x = std::get_if<double>(&a)) {
    return std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(std::get<double>(b));
  }
  return a == b;
}

bool operator==(const Message& a, const Message& b) {
  if (a.address != b.address || a.arguments.size() != b.arguments.size()) return false;
  for (std::size_t i = 0; i < a.arguments.size(); ++i) {
    if (!SameArgument(a.arguments[i], b.arguments[i])) return false;
  }
  return true;
}

bool operator==(const Packet& a, const Packet& b) {
  if (a.isBundle != b.isBundle) return false;
  if (!a.isBundle) return a.message == b.message;
  return a.timeTag == b.timeTag && a.elements == b.elements;
}

bool IsValidAddress(std::string_view address) {
  if (address.empty() || address.front() != '/') return false;
  for (const char c : address) {
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

ParsedPacket ParsePacket(std::span<const std::uint8_t> datagram) {
  if (datagram.size() > kMaxPacketBytes) return {std::nullopt, "packet too large"};
  ParseState state;
  std::optional<Packet> packet = ParseElement(datagram, 0, state);
  if (!packet) return {std::nullopt, state.error.empty() ? "malformed" : state.error};
  return {std::move(packet), {}};
}

DecodedPacket DecodePacket(std::span<const std::uint8_t> datagram) {
  ParsedPacket parsed = ParsePacket(datagram);
  DecodedPacket decoded;
  if (!parsed.packet) {
    decoded.error = std::move(parsed.error);
    return decoded;
  }
  decoded.ok = true;
  Flatten(*parsed.packet, decoded.messages);
  return decoded;
}

std::optional<std::vector<std::uint8_t>> EncodeMessage(const Message& message) {
  std::vector<std::uint8_t> out;
  if (!PutMessage(out, message)) return std::nullopt;
  return out;
}

std::optional<std::vector<std::uint8_t>> EncodePacket(const Packet& packet) {
  std::vector<std::uint8_t> out;
  if (!PutPacket(out, packet, 0)) return std::nullopt;
  return out;
}

std::optional<std::vector<std::uint8_t>> EncodeBundle(std::span<const Message> messages,
                                                      std::uint64_t timeTag) {
  Packet bundle;
  bundle.isBundle = true;
  bundle.timeTag = timeTag;
  for (const Message& message : messages) {
    Packet element;
    element.message = message;
    bundle.elements.push_back(std::move(element));
  }
  return EncodePacket(bundle);
}

}  // namespace vantrel::osc
