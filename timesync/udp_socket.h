#pragma once
// One IPv4 UDP socket and the address of the last peer: sends one datagram to
// a dotted-quad address and waits a bounded time for one datagram back.
// The user starts and stops the socket library (WSAStartup / WSACleanup)
// around its use; the object only owns the socket.

#include <winsock2.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel {

class UdpSocket {
 public:
  // Every receive waits at least this long.
  static constexpr std::int32_t kMinReceiveTimeoutMs = 500;
  // The largest datagram returned; a longer one reads as nothing.
  static constexpr int kReceiveBufferSize = 548;

  UdpSocket() = default;
  ~UdpSocket();
  // Each object closes its own socket, so a copy would close it twice.
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Sends `data` to `address` (dotted quad, never a host name) and `port`,
  // opening the socket first when there is none. True when the datagram was
  // handed to the network; otherwise the socket is closed, and the next call
  // opens a fresh one on a new local port. Empty data, an address text that
  // is no IPv4 address and the broadcast address fail without sending.
  bool SendTo(std::string_view address, std::int32_t port, std::span<const std::uint8_t> data);

  // One datagram's payload, waiting up to `timeout_ms` (at least 500 ms).
  // Empty on time-out, on any error and for a datagram longer than 548
  // bytes; the socket stays open. Returns at once when there is no socket.
  // The sender's address becomes the peer address.
  std::vector<std::uint8_t> Receive(std::int32_t timeout_ms);

  // The socket, 0 when there is none. Kept at the full width of SOCKET, which
  // is 64 bits in an x86_64 build.
  SOCKET Handle() const { return handle_; }

  // Where the last datagram went, or where the last received one came from;
  // all zero before the first send.
  const sockaddr_in& PeerAddress() const { return peer_; }

 private:
  void Close();

  SOCKET handle_ = 0;
  sockaddr_in peer_{};
};

}  // namespace vantrel
