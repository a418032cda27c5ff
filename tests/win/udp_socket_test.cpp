/*
 * Exercises UdpSocket over real loopback sockets, so the ports, time-outs and handles checked are
 * the system's own. The fixture starts Winsock, then opens a plain peer socket that plays the
 * server. Tests that need an open UdpSocket send through SendToPeer first, because the first send
 * creates the socket, and the source address the peer saw is where replies must go. From there the
 * tests check reuse, waiting, size limits, the recorded sender, and what a failed send or
 * destruction leaves behind.
 */
#include "timesync/udp_socket.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace vantrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

static_assert(!std::is_copy_constructible_v<UdpSocket> && !std::is_copy_assignable_v<UdpSocket>,
              "two copies would close one socket twice");

// Measured on the steady clock, so setting the PC clock during a test cannot distort a duration.
std::int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// Byte i is i * 7 + 1 modulo 256, so Pattern(3) is 1, 8, 15. The values repeat only after 256
// bytes, which makes a shifted or cut datagram compare unequal.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

// The other end: a plain socket bound to an ephemeral port of 127.0.0.1.
class LoopbackPeer {
 public:
  LoopbackPeer() {
    socket_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, and getsockname reads the choice back. If either
    // socket setup step fails, address_ stays zero and SetUp stops the test on Port() being 0.
    bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    int length = sizeof address_;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address_), &length);
  }
  ~LoopbackPeer() { closesocket(socket_); }
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  int Port() const { return ntohs(address_.sin_port); }
  const sockaddr_in& Address() const { return address_; }

  struct Datagram {
    Bytes bytes;
    sockaddr_in from;
  };
  std::optional<Datagram> Receive(DWORD timeout_ms) {
    // Winsock takes this time-out as a DWORD of milliseconds, and 0 would mean waiting for ever.
    // It is set on each call because it stays with the socket.
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms),
               sizeof timeout_ms);
    char buffer[2048];
    Datagram datagram{};
    int length = sizeof datagram.from;
    const int n = recvfrom(socket_, buffer, sizeof buffer, 0,
                           reinterpret_cast<sockaddr*>(&datagram.from), &length);
    // Only a negative count means a time-out or an error. An empty datagram gives 0 and is
    // returned with no bytes, so a test that expects silence would notice it.
    if (n < 0) return std::nullopt;
    datagram.bytes.assign(buffer, buffer + n);
    return datagram;
  }
  bool Send(const sockaddr_in& to, const Bytes& bytes) {
    return sendto(socket_, reinterpret_cast<const char*>(bytes.data()),
                  static_cast<int>(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) == static_cast<int>(bytes.size());
  }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  sockaddr_in address_{};
};

// The socket library, started before the peer's socket is made.
struct WinsockSession {
  WinsockSession() {
    WSADATA data;
    started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  // Winsock counts its users: each successful start needs exactly one cleanup, and a failed start
  // needs none.
  ~WinsockSession() {
    if (started) WSACleanup();
  }
  bool started = false;
};

class UdpSocketTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(winsock_.started);
    ASSERT_NE(peer_.Port(), 0);
  }

  // Sends one datagram to the peer and returns where it came from.
  sockaddr_in SendToPeer(UdpSocket& udp, const Bytes& bytes = {1, 2, 3}) {
    // EXPECT rather than ASSERT, since ASSERT can only return from a void function. If nothing
    // arrives, the caller gets a zeroed address.
    EXPECT_TRUE(udp.SendTo("127.0.0.1", peer_.Port(), bytes));
    const auto datagram = peer_.Receive(2000);
    EXPECT_TRUE(datagram.has_value());
    if (!datagram) return {};
    EXPECT_EQ(datagram->bytes, bytes);
    return datagram->from;
  }

  // Declared before peer_, so it is destroyed after it: the peer's socket closes while Winsock is
  // still running.
  WinsockSession winsock_;
  LoopbackPeer peer_;
};

TEST_F(UdpSocketTest, NeverUsedObjectHasNoSocketAndReceivesNothingAtOnce) {
  UdpSocket udp;
  EXPECT_EQ(udp.Handle(), SOCKET{0});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(udp.Receive(1000).empty());
  EXPECT_LT(MillisecondsSince(start), 100);
  const sockaddr_in& peer = udp.PeerAddress();
  EXPECT_EQ(peer.sin_family, 0);
  EXPECT_EQ(peer.sin_port, 0);
  EXPECT_EQ(peer.sin_addr.s_addr, 0u);
}

TEST_F(UdpSocketTest, FirstSendOpensTheSocketAndLaterSendsReuseIt) {
  UdpSocket udp;
  const sockaddr_in first_from = SendToPeer(udp, {0x1B, 0, 0, 7});
  const SOCKET handle = udp.Handle();
  EXPECT_NE(handle, SOCKET{0});
  EXPECT_NE(handle, INVALID_SOCKET);
  EXPECT_EQ(first_from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));

  const sockaddr_in second_from = SendToPeer(udp, Pattern(48));
  EXPECT_EQ(udp.Handle(), handle);
  // An unchanged source port shows from the outside that the second datagram left through the same
  // socket.
  EXPECT_EQ(second_from.sin_port, first_from.sin_port);

  const sockaddr_in& peer = udp.PeerAddress();
  EXPECT_EQ(peer.sin_family, AF_INET);
  EXPECT_EQ(ntohs(peer.sin_port), peer_.Port());
  EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
}

TEST_F(UdpSocketTest, ReceiveWaitsAtLeastHalfASecond) {
  const struct {
    std::int32_t timeout;
    // Time-outs under 500 ms, negative ones included, are raised to 500; longer ones hold as
    // given.
    std::int64_t expected;
  } cases[] = {{0, 500}, {499, 500}, {-5, 500}, {1000, 1000}};
  UdpSocket udp;
  SendToPeer(udp);
  const SOCKET handle = udp.Handle();
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(udp.Receive(c.timeout).empty()) << c.timeout;
    const std::int64_t waited = MillisecondsSince(start);
    // Allows 30 ms early for coarse timers and 400 ms late for a busy machine. The 500 case thus
    // accepts 470 to 899 ms and the 1000 case 970 to 1399, so the two cannot be confused.
    EXPECT_GE(waited, c.expected - 30) << c.timeout;
    EXPECT_LT(waited, c.expected + 400) << c.timeout;
    // A time-out keeps the socket.
    EXPECT_EQ(udp.Handle(), handle);
  }
}

TEST_F(UdpSocketTest, ReturnsDatagramsUpTo548BytesWholeAndLongerOnesAsNothing) {
  UdpSocket udp;
  const sockaddr_in client = SendToPeer(udp);
  const SOCKET handle = udp.Handle();

  ASSERT_TRUE(peer_.Send(client, Pattern(548)));
  EXPECT_EQ(udp.Receive(1000), Pattern(548));

  ASSERT_TRUE(peer_.Send(client, Pattern(549)));
  // An oversized datagram looks just like a time-out to the caller: empty result, socket kept.
  EXPECT_TRUE(udp.Receive(1000).empty());
  EXPECT_EQ(udp.Handle(), handle);

  // The socket still works after the oversized datagram.
  ASSERT_TRUE(peer_.Send(client, Pattern(10)));
  EXPECT_EQ(udp.Receive(1000), Pattern(10));
  ASSERT_TRUE(peer_.Send(client, Pattern(1)));
  EXPECT_EQ(udp.Receive(1000), Pattern(1));
}

TEST_F(UdpSocketTest, ReceiveRecordsTheSender) {
  UdpSocket udp;
  const sockaddr_in client = SendToPeer(udp);
  LoopbackPeer stranger;
  ASSERT_NE(stranger.Port(), peer_.Port());
  ASSERT_TRUE(stranger.Send(client, Pattern(48)));
  EXPECT_EQ(udp.Receive(1000), Pattern(48));
  EXPECT_EQ(udp.PeerAddress().sin_family, AF_INET);
  // PeerAddress now names the stranger, no longer the destination of the last send. A caller that
  // wants to check who replied must copy the address after sending, as QueryBeijingTime does.
  EXPECT_EQ(ntohs(udp.PeerAddress().sin_port), stranger.Port());
  EXPECT_EQ(udp.PeerAddress().sin_addr.s_addr, htonl(INADDR_LOOPBACK));
}

TEST_F(UdpSocketTest, FailedSendLeavesNoSocketAndSendsNothing) {
  const struct {
    const char* what;
    std::string address;
    Bytes data;
  } cases[] = {
      {"empty address", "", Pattern(48)},
      {"host name", "localhost", Pattern(48)},
      {"empty data", "127.0.0.1", {}},
  };
  for (const auto& c : cases) {
    UdpSocket udp;
    // Opens a socket first, so the zero handle below shows that the failed send closed it.
    SendToPeer(udp);
    ASSERT_NE(udp.Handle(), SOCKET{0}) << c.what;

    // The host name is refused too: SendTo takes a numeric address, and looking names up is left
    // to the caller.
    EXPECT_FALSE(udp.SendTo(c.address, peer_.Port(), c.data)) << c.what;
    EXPECT_EQ(udp.Handle(), SOCKET{0}) << c.what;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(udp.Receive(1000).empty()) << c.what;
    // With no socket there is nothing to wait for, so a caller loses no time after a failed send.
    EXPECT_LT(MillisecondsSince(start), 100) << c.what;
    EXPECT_FALSE(peer_.Receive(100).has_value()) << c.what;
  }
}

TEST_F(UdpSocketTest, SendAfterAFailedSendUsesAFreshSocket) {
  UdpSocket udp;
  const sockaddr_in old_client = SendToPeer(udp);
  EXPECT_FALSE(udp.SendTo("", peer_.Port(), Pattern(48)));
  const sockaddr_in new_client = SendToPeer(udp, Pattern(48));
  EXPECT_NE(udp.Handle(), SOCKET{0});
  // The different port is what keeps replies to the earlier request away from the new socket.
  EXPECT_NE(new_client.sin_port, old_client.sin_port);

  // A late reply to the old socket's datagram does not arrive.
  ASSERT_TRUE(peer_.Send(old_client, Pattern(20)));
  EXPECT_TRUE(udp.Receive(500).empty());
  ASSERT_TRUE(peer_.Send(new_client, Pattern(21)));
  EXPECT_EQ(udp.Receive(1000), Pattern(21));
}

TEST_F(UdpSocketTest, DestructionClosesTheSocket) {
  SOCKET handle = 0;
  {
    UdpSocket udp;
    SendToPeer(udp);
    handle = udp.Handle();
    int type = 0;
    int length = sizeof type;
    // Proves the handle is live here, so the same call failing after the scope can only come from
    // the destructor.
    ASSERT_EQ(getsockopt(handle, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length), 0);
    EXPECT_EQ(type, SOCK_DGRAM);
  }
  int type = 0;
  int length = sizeof type;
  EXPECT_EQ(getsockopt(handle, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length),
            SOCKET_ERROR);
  // Read straight after the failing call, before another Winsock call can replace the error code.
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

}  // namespace
}  // namespace vantrel
