// The OSC receiver on real UDP sockets on loopback, built natively with
// AddressSanitizer and UndefinedBehaviorSanitizer, and again with
// ThreadSanitizer: messages and bundles become the control port's changes,
// handed over in order; malformed, cut-off and oversized datagrams are
// ignored and counted; a flood is held to the changes in flight; senders not
// allowed are ignored; replies that come after Stop, or never, are harmless.

#include "osc/osc_server.h"

#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <atomic>
#include <boost/asio.hpp>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "osc/osc_codec.h"
#include "tests/sanitize/wait_for.h"

namespace vantrel::osc {
namespace {

namespace net = boost::asio;
using udp = net::ip::udp;
using namespace std::chrono_literals;

using sanitize::WaitFor;

// The window thread's side: keeps each change and its reply function until
// the test answers it.
class FakeWindow {
 public:
  OscServer::ChangeSender Sender() {
    return [this](const remote::Change& change, remote::ChangeDone done) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (refuse_) return false;
      letters_.push_back({change, std::move(done)});
      return true;
    };
  }
  void Refuse(bool refuse) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuse_ = refuse;
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return letters_.size();
  }
  std::vector<remote::Change> Changes() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<remote::Change> changes;
    for (const Letter& letter : letters_) changes.push_back(letter.change);
    return changes;
  }
  // Answers the first `count` letters with `reply` and lets them go.
  void Answer(std::size_t count, const remote::ChangeReply& reply = {}) {
    std::vector<Letter> taken;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      count = std::min(count, letters_.size());
      taken.assign(std::make_move_iterator(letters_.begin()),
                   std::make_move_iterator(letters_.begin() + static_cast<std::ptrdiff_t>(count)));
      letters_.erase(letters_.begin(), letters_.begin() + static_cast<std::ptrdiff_t>(count));
    }
    for (Letter& letter : taken) letter.done(reply);
  }
  // Lets every letter go unanswered (a mailbox destroyed with letters queued).
  void Drop() {
    std::vector<Letter> taken;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      taken.swap(letters_);
    }
  }

 private:
  struct Letter {
    remote::Change change;
    remote::ChangeDone done;
  };
  std::mutex mutex_;
  std::vector<Letter> letters_;
  bool refuse_ = false;
};

class Sender {
 public:
  explicit Sender(std::uint16_t port, const char* from = "127.0.0.1")
      : socket_(io_, udp::endpoint(net::ip::make_address(from), 0)),
        to_(net::ip::make_address("127.0.0.1"), port) {}
  void Send(const std::vector<std::uint8_t>& bytes) {
    boost::system::error_code error;
    socket_.send_to(net::buffer(bytes), to_, 0, error);
    ASSERT_FALSE(error) << error.message();
  }
  void Send(const Message& message) { Send(*EncodeMessage(message)); }

 private:
  net::io_context io_;
  udp::socket socket_;
  udp::endpoint to_;
};

Message Msg(std::string address, std::vector<Argument> arguments = {}) {
  return {std::move(address), std::move(arguments)};
}

std::unique_ptr<OscServer> StartServer(FakeWindow& window, OscServerOptions options = {}) {
  auto server = std::make_unique<OscServer>(window.Sender());
  std::string error;
  int systemError = 0;
  EXPECT_TRUE(server->Start(options, error, &systemError)) << error << " " << systemError;
  EXPECT_NE(server->Port(), 0);
  return server;
}

TEST(OscServer, AChangeIsHandedOverAndItsReplyCounted) {
  FakeWindow window;
  auto server = StartServer(window);
  Sender sender(server->Port());
  sender.Send(Msg("/vantrel/length", {std::int32_t{90}}));
  ASSERT_TRUE(WaitFor([&] { return window.Count() == 1; }));
  const std::vector<remote::Change> changes = window.Changes();
  EXPECT_EQ(changes[0].route, remote::Route::Length);
  EXPECT_EQ(changes[0].programmeMinutes, "90");
  EXPECT_EQ(server->InFlight(), 1);
  window.Answer(1);
  EXPECT_EQ(server->InFlight(), 0);

  sender.Send(Msg("/vantrel/clock/toggle"));
  ASSERT_TRUE(WaitFor([&] { return window.Count() == 1; }));
  window.Answer(1, {503, "the clock is closing"});
  const OscCounts counts = server->Counts();
  EXPECT_EQ(counts.datagrams, 2u);
  EXPECT_EQ(counts.handedOver, 2u);
  EXPECT_EQ(counts.carriedOut, 1u);
  EXPECT_EQ(counts.failed, 1u);
  EXPECT_EQ(counts.badPackets + counts.refused + counts.dropped + counts.ignoredSenders, 0u);
}

TEST(OscServer, ABundleHandsOverEachMessageInOrder) {
  FakeWindow window;
  auto server = StartServer(window);
  Sender sender(server->Port());
  const std::vector<Message> messages = {
      Msg("/vantrel/start/next-day"),
      Msg("/vantrel/autoreset", {true, std::int32_t{30}}),
      Msg("/vantrel/nothing-here"),          // refused, the rest go on
      Msg("/vantrel/clock/toggle", {0.0f}),  // a button's release
      Msg("/vantrel/start", {std::string("2026-12-14T20:00:00")}),
  };
  sender.Send(*EncodeBundle(messages));
  ASSERT_TRUE(WaitFor([&] { return window.Count() == 3; }));
  const std::vector<remote::Change> changes = window.Changes();
  EXPECT_EQ(changes[0].route, remote::Route::StartNextDay);
  EXPECT_EQ(changes[1].route, remote::Route::AutoReset);
  EXPECT_EQ(changes[1].autoReset, std::optional<bool>(true));
  EXPECT_EQ(changes[1].resetWait, std::optional<std::string>("30"));
  EXPECT_EQ(changes[2].route, remote::Route::Start);
  EXPECT_EQ(changes[2].startTime, "2026/12/14/20/0/0");
  const OscCounts counts = server->Counts();
  EXPECT_EQ(counts.refused, 1u);
  EXPECT_EQ(counts.releases, 1u);
  EXPECT_EQ(counts.handedOver, 3u);
  window.Answer(3);
}

// Bytes of a valid message, changed.
std::vector<std::uint8_t> Valid() {
  return *EncodeMessage(Msg("/vantrel/length", {std::int32_t{5}}));
}
std::vector<std::uint8_t> Truncated() {
  std::vector<std::uint8_t> bytes = Valid();
  bytes.resize(bytes.size() - 2);
  return bytes;
}
std::vector<std::uint8_t> BadTag() {
  std::vector<std::uint8_t> bytes = Valid();
  bytes[17] = 'q';  // ",i" becomes ",q"
  return bytes;
}
std::vector<std::uint8_t> Noise() {
  std::vector<std::uint8_t> bytes(97);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return bytes;
}
std::vector<std::uint8_t> Filled(std::size_t size) {
  // A message with a blob as large as asked: well formed, but over the cap.
  std::vector<std::uint8_t> bytes = *EncodeMessage(
      Msg("/vantrel/length", {Blob{std::vector<std::uint8_t>(size > 64 ? size - 64 : 0, 7)}}));
  bytes.resize(size, 0);
  return bytes;
}

TEST(OscServer, MalformedAndOversizedDatagramsAreIgnoredAndCounted) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool oversized;
  };
  const Case cases[] = {
      {"empty", {}, false},
      {"noise", Noise(), false},
      {"truncated", Truncated(), false},
      {"unknown type tag", BadTag(), false},
      {"bundle header only", {'#', 'b', 'u', 'n', 'd', 'l', 'e'}, false},
      {"one byte over the cap", Filled(kMaxPacketBytes + 4), true},
      {"the largest datagram", Filled(65507), true},
  };
  FakeWindow window;
  auto server = StartServer(window);
  Sender sender(server->Port());
  std::uint64_t bad = 0;
  std::uint64_t oversized = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sender.Send(c.bytes);
    ++bad;
    if (c.oversized) ++oversized;
    ASSERT_TRUE(WaitFor([&] { return server->Counts().badPackets == bad; }));
    EXPECT_EQ(server->Counts().oversized, oversized);
    // The receiver reads on: a valid message after it is handed over.
    sender.Send(Valid());
    ASSERT_TRUE(WaitFor([&] { return window.Count() == 1; }));
    window.Answer(1);
  }
  const OscCounts counts = server->Counts();
  EXPECT_EQ(counts.handedOver, std::size(cases));
  EXPECT_EQ(counts.refused, 0u);
}

TEST(OscServer, ADatagramThatFillsTheBufferIsTakenAsCutOff) {
  // A bundle whose first element ends exactly at the end of a 4 KiB buffer:
  // cut there, it would still read as a bundle of that one element.
  constexpr std::size_t kBuffer = 4096;
  Message first = Msg("/vantrel/clock/toggle", {Blob{std::vector<std::uint8_t>(4044, 1)}});
  ASSERT_EQ(EncodeMessage(first)->size(), kBuffer - 20);
  const std::vector<Message> messages = {first, Msg("/vantrel/clock/toggle")};
  const std::vector<std::uint8_t> bundle = *EncodeBundle(messages);
  ASSERT_GT(bundle.size(), kBuffer);

  struct Case {
    std::size_t buffer;
    std::uint64_t oversized, refused, handedOver;
  };
  for (const Case& c : {Case{kBuffer, 1, 0, 0}, Case{kReceiveBufferBytes, 0, 1, 1}}) {
    SCOPED_TRACE(c.buffer);
    FakeWindow window;
    OscServerOptions options;
    options.receiveBuffer = c.buffer;
    auto server = StartServer(window, options);
    Sender sender(server->Port());
    sender.Send(bundle);
    sender.Send(Valid());  // read after it: the bundle has been dealt with
    ASSERT_TRUE(WaitFor([&] { return server->Counts().datagrams == 2; }));
    ASSERT_TRUE(WaitFor([&] { return window.Count() == c.handedOver + 1; }));
    const OscCounts counts = server->Counts();
    EXPECT_EQ(counts.oversized, c.oversized);
    EXPECT_EQ(counts.badPackets, c.oversized);
    EXPECT_EQ(counts.refused, c.refused);
    EXPECT_EQ(counts.handedOver, c.handedOver + 1);
    window.Answer(window.Count());
  }
}

TEST(OscServer, AFloodIsHeldToTheChangesInFlight) {
  FakeWindow window;
  auto server = StartServer(window);
  Sender sender(server->Port());
  const std::vector<Message> messages(kMaxMessages, Msg("/vantrel/clock/toggle"));
  const std::vector<std::uint8_t> bundle = *EncodeBundle(messages);
  const auto dealtWith = [&] {
    const OscCounts counts = server->Counts();
    return counts.handedOver + counts.dropped;
  };
  for (int i = 0; i < 4; ++i) sender.Send(bundle);
  ASSERT_TRUE(WaitFor([&] { return dealtWith() == 4 * kMaxMessages; }));
  OscCounts counts = server->Counts();
  EXPECT_EQ(counts.handedOver, static_cast<std::uint64_t>(kMaxChangesInFlight));
  EXPECT_EQ(counts.dropped, 4 * kMaxMessages - kMaxChangesInFlight);
  EXPECT_EQ(server->InFlight(), kMaxChangesInFlight);
  EXPECT_EQ(window.Count(), static_cast<std::size_t>(kMaxChangesInFlight));

  // Answered, ten places are free again: ten of the next bundle go in.
  window.Answer(10);
  EXPECT_EQ(server->InFlight(), kMaxChangesInFlight - 10);
  sender.Send(bundle);
  ASSERT_TRUE(WaitFor([&] { return dealtWith() == 5 * kMaxMessages; }));
  counts = server->Counts();
  EXPECT_EQ(counts.handedOver, static_cast<std::uint64_t>(kMaxChangesInFlight + 10));
  EXPECT_EQ(counts.dropped, 5 * kMaxMessages - kMaxChangesInFlight - 10);
  EXPECT_EQ(counts.carriedOut, 10u);

  // Letters dropped unanswered give their places back too.
  window.Drop();
  EXPECT_EQ(server->InFlight(), 0);
}

TEST(OscServer, AChangeThatCannotBeHandedOverIsDropped) {
  FakeWindow window;
  window.Refuse(true);
  auto server = StartServer(window);
  Sender sender(server->Port());
  sender.Send(Valid());
  ASSERT_TRUE(WaitFor([&] { return server->Counts().dropped == 1; }));
  EXPECT_EQ(server->Counts().handedOver, 0u);
  EXPECT_EQ(server->InFlight(), 0);
  window.Refuse(false);
  sender.Send(Valid());
  ASSERT_TRUE(WaitFor([&] { return window.Count() == 1; }));
  window.Answer(1);
}

TEST(OscServer, StopWhileChangesAreInFlight) {
  FakeWindow window;
  auto server = StartServer(window);
  const std::uint16_t port = server->Port();
  {
    Sender sender(port);
    for (int i = 0; i < 6; ++i) sender.Send(Valid());
    ASSERT_TRUE(WaitFor([&] { return window.Count() == 6; }));
  }
  // Replies racing the stop from another thread, as the window thread would.
  std::thread replies([&] { window.Answer(3); });
  server->Stop();
  replies.join();
  EXPECT_EQ(server->Counts().carriedOut, 3u);
  // The port is free once Stop returns: another receiver takes it.
  FakeWindow other;
  OscServerOptions options;
  options.port = port;
  auto again = StartServer(other, options);
  EXPECT_EQ(again->Port(), port);
  // The rest come after the receiver is gone, or never: nothing of it is touched.
  server.reset();
  window.Answer(1);
  window.Drop();
  Sender sender(port);
  sender.Send(Valid());
  ASSERT_TRUE(WaitFor([&] { return other.Count() == 1; }));
  other.Answer(1);
}

TEST(OscServer, APortTakenIsRefusedWithTheSystemError) {
  FakeWindow window;
  auto first = StartServer(window);
  OscServer second(window.Sender());
  OscServerOptions options;
  options.port = first->Port();
  std::string error;
  int systemError = 0;
  EXPECT_FALSE(second.Start(options, error, &systemError));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(systemError, EADDRINUSE);
}

// An IPv4 address of this machine other than loopback, if there is one.
std::optional<std::string> OwnAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    sockaddr_in address;
    std::memcpy(&address, entry->ifa_addr, sizeof address);
    const net::ip::address_v4 v4(ntohl(address.sin_addr.s_addr));
    if (!v4.is_loopback()) found = v4.to_string();
  }
  freeifaddrs(list);
  return found;
}

TEST(OscServer, ASenderNotAllowedIsIgnoredAndCounted) {
  const std::optional<std::string> own = OwnAddress();
  if (!own) GTEST_SKIP() << "no IPv4 address but loopback to send from";
  struct Case {
    const char* name;
    std::string senders;
    bool allowed;
  };
  const Case cases[] = {
      {"loopback only", "", false},
      {"another range", "198.51.100.0/24", false},
      {"the address", *own, true},
      {"its range", *own + "/16", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindow window;
    OscServerOptions options;
    options.lan = true;
    options.senders = *ParseSenderList(c.senders).list;
    auto server = StartServer(window, options);
    // To loopback, from the machine's own address.
    Sender outside(server->Port(), own->c_str());
    outside.Send(Valid());
    Sender inside(server->Port());
    ASSERT_TRUE(WaitFor([&] { return server->Counts().datagrams == 1; }));
    inside.Send(Valid());
    // Loopback's message comes last: once it is handed over, all is counted.
    ASSERT_TRUE(WaitFor([&] { return window.Count() == (c.allowed ? 2u : 1u); }));
    const OscCounts counts = server->Counts();
    EXPECT_EQ(counts.ignoredSenders, c.allowed ? 0u : 1u);
    EXPECT_EQ(counts.handedOver, c.allowed ? 2u : 1u);
    window.Answer(window.Count());
  }
}

}  // namespace
}  // namespace vantrel::osc
