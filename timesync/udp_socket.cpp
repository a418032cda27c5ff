#include "timesync/udp_socket.h"

#include <array>
#include <string>

namespace vantrel {
namespace {

constexpr int kAddressLength = sizeof(sockaddr_in);
static_assert(kAddressLength == 16);

bool HasSocket(SOCKET handle) { return handle != 0 && handle != INVALID_SOCKET; }

}  // namespace

UdpSocket::~UdpSocket() { Close(); }

void UdpSocket::Close() {
  if (HasSocket(handle_)) closesocket(handle_);
  handle_ = 0;
}

bool UdpSocket::SendTo(std::string_view address, std::int32_t port,
                       std::span<const std::uint8_t> data) {
  if (!HasSocket(handle_)) {
    handle_ = socket(AF_INET, SOCK_DGRAM, 0);
    if (!HasSocket(handle_)) {
      handle_ = 0;
      return false;
    }
  }
  const std::string text(address);
  peer_ = sockaddr_in{};
  peer_.sin_family = AF_INET;
  peer_.sin_port = htons(static_cast<u_short>(port));
  peer_.sin_addr.s_addr = inet_addr(text.c_str());
  // inet_addr answers INADDR_NONE, the broadcast address, for text it cannot
  // read; that and empty data would put stray datagrams on the network, so
  // both fail here as sendto would have failed them.
  const bool sendable = !data.empty() && peer_.sin_addr.s_addr != INADDR_NONE;
  const int sent = sendable ? sendto(handle_, reinterpret_cast<const char*>(data.data()),
                                     static_cast<int>(data.size()), 0,
                                     reinterpret_cast<const sockaddr*>(&peer_), kAddressLength)
                            : 0;
  if (sent > 0) return true;
  Close();
  return false;
}

std::vector<std::uint8_t> UdpSocket::Receive(std::int32_t timeout_ms) {
  if (timeout_ms < kMinReceiveTimeoutMs) timeout_ms = kMinReceiveTimeoutMs;
  if (!HasSocket(handle_)) return {};
  const DWORD timeout = static_cast<DWORD>(timeout_ms);
  setsockopt(handle_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
             sizeof timeout);
  std::array<char, kReceiveBufferSize> buffer{};
  int address_length = kAddressLength;
  const int received = recvfrom(handle_, buffer.data(), kReceiveBufferSize, 0,
                                reinterpret_cast<sockaddr*>(&peer_), &address_length);
  if (received <= 0) return {};
  return std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + received);
}

}  // namespace vantrel
