// OSC packets: known bytes read and written, round trips of every type and of
// bundles, and every kind of malformed packet refused as a whole.

#include "osc/osc_codec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::osc {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Hex digits, spaces ignored; ASCII text between quotes: 2f61 "bc" 00.
Bytes Hex(std::string_view text) {
  Bytes bytes;
  int high = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') continue;
    if (c == '"') {
      const std::size_t close = text.find('"', i + 1);
      for (std::size_t j = i + 1; j < close; ++j) bytes.push_back(static_cast<std::uint8_t>(text[j]));
      i = close;
      continue;
    }
    const int digit = c <= '9' ? c - '0' : c - 'a' + 10;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  return bytes;
}

Message Msg(std::string address, std::vector<Argument> arguments = {}) {
  return Message{std::move(address), std::move(arguments)};
}

Packet MessagePacket(Message message) {
  Packet packet;
  packet.message = std::move(message);
  return packet;
}

Packet BundlePacket(std::uint64_t timeTag, std::vector<Packet> elements) {
  Packet packet;
  packet.isBundle = true;
  packet.timeTag = timeTag;
  packet.elements = std::move(elements);
  return packet;
}

Bytes Encoded(const Packet& packet) {
  const auto bytes = EncodePacket(packet);
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(Bytes{});
}

struct KnownCase {
  const char* name;
  std::string_view hex;
  Packet packet;
};

TEST(OscCodecTest, ReadsAndWritesKnownBytes) {
  const KnownCase cases[] = {
      // Two well-known OSC 1.0 messages: a float, and ints, a string and a float.
      {"float frequency",
       R"("/oscillator/4/frequency" 00 ",f" 0000 43dc0000)",
       MessagePacket(Msg("/oscillator/4/frequency", {440.0f}))},
      {"mixed foo",
       R"("/foo" 00000000 ",iisff" 0000 000003e8 ffffffff "hello" 000000 3f9df3b6 40b5b22d)",
       MessagePacket(Msg("/foo", {std::int32_t{1000}, std::int32_t{-1}, std::string("hello"),
                                  1.234f, 5.678f}))},
      {"no arguments", R"("/a" 0000 "," 000000)", MessagePacket(Msg("/a"))},
      {"address of four", R"("/abc" 00000000 "," 000000)", MessagePacket(Msg("/abc"))},
      {"empty string", R"("/s" 0000 ",s" 0000 00000000)", MessagePacket(Msg("/s", {std::string()}))},
      {"string of three", R"("/s" 0000 ",s" 0000 "abc" 00)",
       MessagePacket(Msg("/s", {std::string("abc")}))},
      {"UTF-8 string", R"("/s" 0000 ",s" 0000 e6bc94 00)",
       MessagePacket(Msg("/s", {std::string("\xe6\xbc\x94")}))},
      {"blob", R"("/b" 0000 ",b" 0000 00000005 0102030405 000000)",
       MessagePacket(Msg("/b", {Blob{{1, 2, 3, 4, 5}}}))},
      {"empty blob", R"("/b" 0000 ",b" 0000 00000000)", MessagePacket(Msg("/b", {Blob{}}))},
      {"int64 and double", R"("/x" 0000 ",hd" 00 8000000000000001 3ff8000000000000)",
       MessagePacket(Msg("/x", {std::int64_t{std::numeric_limits<std::int64_t>::min() + 1}, 1.5}))},
      {"flags nil impulse", R"("/t" 0000 ",TFNI" 000000)",
       MessagePacket(Msg("/t", {true, false, Nil{}, Impulse{}}))},
      {"int extremes", R"("/i" 0000 ",ii" 00 7fffffff 80000000)",
       MessagePacket(Msg("/i", {std::numeric_limits<std::int32_t>::max(),
                                std::numeric_limits<std::int32_t>::min()}))},
      {"empty bundle", R"("#bundle" 00 0000000000000001)", BundlePacket(kImmediately, {})},
      {"bundle of two",
       R"("#bundle" 00 e9a1b2c380000000 0000000c "/a" 0000 ",i" 0000 00000007
          00000008 "/b" 0000 "," 000000)",
       BundlePacket(0xe9a1b2c380000000ull,
                    {MessagePacket(Msg("/a", {std::int32_t{7}})), MessagePacket(Msg("/b"))})},
  };
  for (const KnownCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = Hex(c.hex);
    const ParsedPacket parsed = ParsePacket(bytes);
    ASSERT_TRUE(parsed.packet.has_value()) << parsed.error;
    EXPECT_EQ(*parsed.packet, c.packet);
    EXPECT_EQ(Encoded(c.packet), bytes);
  }
}

TEST(OscCodecTest, ReadsNestedBundlesInOrder) {
  const Packet inner = BundlePacket(2, {MessagePacket(Msg("/in", {std::int32_t{1}}))});
  const Packet outer =
      BundlePacket(1, {MessagePacket(Msg("/first")), inner, MessagePacket(Msg("/last"))});
  const Bytes bytes = Encoded(outer);
  const Bytes expected = Hex(
      R"("#bundle" 00 0000000000000001
         0000000c "/first" 00 00 "," 000000
         00000020 "#bundle" 00 0000000000000002 0000000c "/in" 00 ",i" 0000 00000001
         0000000c "/last" 000000 "," 000000)");
  EXPECT_EQ(bytes, expected);
  const DecodedPacket decoded = DecodePacket(bytes);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  const std::vector<Message> flat = {Msg("/first"), Msg("/in", {std::int32_t{1}}), Msg("/last")};
  EXPECT_EQ(decoded.messages, flat);
}

TEST(OscCodecTest, MessageWithoutTypeTagsHasNoArguments) {
  const DecodedPacket decoded = DecodePacket(Hex(R"("/vantrel/clock/toggle" 000000)"));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.messages.size(), 1u);
  EXPECT_EQ(decoded.messages[0], Msg("/vantrel/clock/toggle"));
}

TEST(OscCodecTest, RoundTripsEveryValue) {
  const float nan = std::bit_cast<float>(0x7fc00001u);
  const std::vector<Argument> values = {
      std::int32_t{0}, std::int32_t{-90}, 0.0f, -0.0f, 90.5f, nan,
      std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(),
      std::string(), std::string("a"), std::string("abcd"), std::string(200, 'x'),
      Blob{}, Blob{{0}}, Blob{{0, 0, 0, 0}}, Blob{std::vector<std::uint8_t>(255, 0xff)},
      std::int64_t{-1}, std::numeric_limits<std::int64_t>::max(),
      std::bit_cast<double>(0x7ff8000000000001ull), -0.0, 1e300, true, false, Nil{}, Impulse{}};
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    const Message message = Msg("/v", {values[i]});
    const auto bytes = EncodeMessage(message);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size() % 4, 0u);
    const DecodedPacket decoded = DecodePacket(*bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.messages.size(), 1u);
    EXPECT_EQ(decoded.messages[0], message);
    EXPECT_EQ(TypeTag(decoded.messages[0].arguments[0]), TypeTag(values[i]));
  }
  // All of them in one message, and in a bundle.
  const Message all = Msg("/all", values);
  const auto bytes = EncodeMessage(all);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(DecodePacket(*bytes).messages, std::vector<Message>{all});
  const Message messages[] = {all, Msg("/x")};
  const auto bundle = EncodeBundle(messages, 12345);
  ASSERT_TRUE(bundle.has_value());
  const ParsedPacket parsed = ParsePacket(*bundle);
  ASSERT_TRUE(parsed.packet.has_value());
  EXPECT_EQ(parsed.packet->timeTag, 12345u);
  EXPECT_EQ(DecodePacket(*bundle).messages, (std::vector<Message>{all, Msg("/x")}));
}

TEST(OscCodecTest, SameArgumentComparesBitsAndTypes) {
  EXPECT_TRUE(SameArgument(std::bit_cast<float>(0x7fc00000u), std::bit_cast<float>(0x7fc00000u)));
  EXPECT_FALSE(SameArgument(0.0f, -0.0f));
  EXPECT_FALSE(SameArgument(std::int32_t{1}, std::int64_t{1}));
  EXPECT_FALSE(SameArgument(1.0f, 1.0));
  EXPECT_FALSE(SameArgument(true, false));
  EXPECT_TRUE(SameArgument(std::string("a"), std::string("a")));
  EXPECT_FALSE(SameArgument(std::string("a"), Blob{{'a'}}));
}

struct BadCase {
  const char* name;
  Bytes bytes;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A bundle holding `element` (its size in front).
Bytes Wrap(const Bytes& element) {
  const auto size = static_cast<std::uint32_t>(element.size());
  return Concat({Hex(R"("#bundle" 00 0000000000000001)"),
                 Bytes{static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                       static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)},
                 element});
}

Bytes Nested(int depth) {
  Bytes bytes = Hex(R"("/a" 0000 "," 000000)");
  for (int i = 0; i < depth; ++i) bytes = Wrap(bytes);
  return bytes;
}

Bytes BundleOf(std::size_t messages) {
  Bytes bytes = Hex(R"("#bundle" 00 0000000000000001)");
  const Bytes element = Hex(R"(00000008 "/a" 0000 "," 000000)");
  for (std::size_t i = 0; i < messages; ++i) bytes.insert(bytes.end(), element.begin(), element.end());
  return bytes;
}

// A message with a blob making the packet `size` bytes long.
Bytes OfSize(std::size_t size) {
  Bytes bytes = Hex(R"("/a" 0000 ",b" 0000)");
  const std::size_t blob = size - bytes.size() - 4;
  bytes.push_back(static_cast<std::uint8_t>(blob >> 24));
  bytes.push_back(static_cast<std::uint8_t>(blob >> 16));
  bytes.push_back(static_cast<std::uint8_t>(blob >> 8));
  bytes.push_back(static_cast<std::uint8_t>(blob));
  bytes.resize(size, 7);
  return bytes;
}

TEST(OscCodecTest, TakesWhatIsJustWithinTheCaps) {
  EXPECT_TRUE(DecodePacket(Nested(kMaxBundleDepth)).ok);
  EXPECT_EQ(DecodePacket(BundleOf(kMaxMessages)).messages.size(), kMaxMessages);
  EXPECT_TRUE(DecodePacket(OfSize(kMaxPacketBytes)).ok);
}

TEST(OscCodecTest, RefusesMalformedPacketsAsAWhole) {
  const Bytes good = Hex(R"("/a" 0000 ",i" 0000 00000001)");
  const BadCase cases[] = {
      {"empty", {}},
      {"size not a multiple of 4", Hex(R"("/a" 0000 "," 000000 00)")},
      {"address without its NUL", Hex(R"("/abc")")},
      {"address padding not zero", Hex(R"("/a" 00 "x" "," 000000)")},
      {"address without slash", Hex(R"("a" 000000 "," 000000)")},
      {"address with a space", Hex(R"("/a b" 00000000 "," 000000)")},
      {"address with a control byte", Hex(R"("/a" 01 00 "," 000000)")},
      {"address with a high byte", Hex(R"("/a" e6 00 "," 000000)")},
      {"empty type tag string", Hex(R"("/a" 0000 00000000)")},
      {"type tags without comma", Hex(R"("/a" 0000 "i" 000000 00000001)")},
      {"type tags without NUL", Hex(R"("/a" 0000 ",iii")")},
      {"unknown type tag", Hex(R"("/a" 0000 ",x" 0000 00000001)")},
      {"time tag type", Hex(R"("/a" 0000 ",t" 0000 0000000000000001)")},
      {"char type", Hex(R"("/a" 0000 ",c" 0000 00000041)")},
      {"array", Hex(R"("/a" 0000 ",[i]" 00000000 00000001)")},
      {"int cut off", Hex(R"("/a" 0000 ",i" 0000)")},
      {"int64 cut off", Hex(R"("/a" 0000 ",h" 0000 00000001)")},
      {"double cut off", Hex(R"("/a" 0000 ",d" 0000 3ff00000)")},
      {"second argument missing", Hex(R"("/a" 0000 ",ii" 00 00000001)")},
      {"string without NUL", Hex(R"("/a" 0000 ",s" 0000 "abcd")")},
      {"string padding not zero", Hex(R"("/a" 0000 ",s" 0000 "a" 00 0100)")},
      {"string reaching past its bundle element",
       Concat({Wrap(Hex(R"("/a" 0000 ",s" 0000 "abcd")")), Hex("00000000")})},
      {"blob size negative", Hex(R"("/a" 0000 ",b" 0000 ffffffff)")},
      {"blob size past the end", Hex(R"("/a" 0000 ",b" 0000 00000005 01020304)")},
      {"blob size huge", Hex(R"("/a" 0000 ",b" 0000 7fffffff 01020304)")},
      {"blob padding not zero", Hex(R"("/a" 0000 ",b" 0000 00000001 01000001)")},
      {"bytes after the arguments", Concat({good, Hex("00000000")})},
      {"neither message nor bundle", Hex(R"("xa" 0000 "," 000000)")},
      {"bundle tag wrong", Hex(R"("#bundlx" 00 0000000000000001)")},
      {"bundle tag without NUL", Hex(R"("#bundles" 0000000000000001)")},
      {"bundle without time tag", Hex(R"("#bundle" 00 00000001)")},
      {"bundle element size zero", Hex(R"("#bundle" 00 0000000000000001 00000000)")},
      {"bundle element size not a multiple of 4",
       Hex(R"("#bundle" 00 0000000000000001 0000000b "/a" 0000 "," 000000)")},
      {"bundle element size past the end",
       Hex(R"("#bundle" 00 0000000000000001 00000010 "/a" 0000 "," 000000)")},
      {"bundle element size negative",
       Hex(R"("#bundle" 00 0000000000000001 fffffff8 "/a" 0000 "," 000000)")},
      {"bundle element smaller than its message",
       Hex(R"("#bundle" 00 0000000000000001 00000004 "/a" 0000 "," 000000)")},
      {"bundle element neither", Wrap(Hex("00000000"))},
      // One bad element refuses the good ones beside it.
      {"bundle with one bad message",
       Concat({Wrap(good), Hex(R"(0000000c "/b" 0000 ",x" 0000 00000001)")})},
      {"bundle with a bad message after good ones",
       Concat({BundleOf(3), Hex(R"(00000008 "/b" 0000 ",x" 0000)")})},
      {"nested too deep", Nested(kMaxBundleDepth + 1)},
      {"too many messages", BundleOf(kMaxMessages + 1)},
      {"too large", OfSize(kMaxPacketBytes + 4)},
      {"only a slash", Hex("2f")},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedPacket decoded = DecodePacket(c.bytes);
    EXPECT_FALSE(decoded.ok);
    EXPECT_TRUE(decoded.messages.empty());
    EXPECT_FALSE(decoded.error.empty());
    const ParsedPacket parsed = ParsePacket(c.bytes);
    EXPECT_FALSE(parsed.packet.has_value());
    EXPECT_FALSE(parsed.error.empty());
  }
}

TEST(OscCodecTest, WritesNothingItCouldNotRead) {
  EXPECT_FALSE(EncodeMessage(Msg("")).has_value());
  EXPECT_FALSE(EncodeMessage(Msg("a")).has_value());
  EXPECT_FALSE(EncodeMessage(Msg("/a b")).has_value());
  EXPECT_FALSE(EncodeMessage(Msg("/a\xe6")).has_value());
  EXPECT_FALSE(EncodeMessage(Msg("/a", {std::string("x\0y", 3)})).has_value());
  EXPECT_FALSE(EncodePacket(BundlePacket(1, {MessagePacket(Msg("bad"))})).has_value());
  Packet deep = MessagePacket(Msg("/a"));
  for (int i = 0; i < kMaxBundleDepth; ++i) deep = BundlePacket(1, {deep});
  EXPECT_TRUE(EncodePacket(deep).has_value());
  EXPECT_FALSE(EncodePacket(BundlePacket(1, {deep})).has_value());
}

TEST(OscCodecTest, ChecksAddresses) {
  EXPECT_TRUE(IsValidAddress("/"));
  EXPECT_TRUE(IsValidAddress("/vantrel/start/next-day"));
  EXPECT_TRUE(IsValidAddress("/a/*/{b,c}"));
  EXPECT_FALSE(IsValidAddress(""));
  EXPECT_FALSE(IsValidAddress("vantrel"));
  EXPECT_FALSE(IsValidAddress("/a\tb"));
  EXPECT_FALSE(IsValidAddress("/a\x7f"));
}

}  // namespace
}  // namespace vantrel::osc
