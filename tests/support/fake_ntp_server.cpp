#include "tests/support/fake_ntp_server.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace vantrel::testing_support {
namespace {

// The serving thread looks this often whether it should stop.
constexpr std::int64_t kPollNs = 10 * kNanosPerMilli;
// Answers are sent to the microsecond: the last stretch before one is due is
// waited out without sleeping, as a sleep may overshoot by a millisecond.
constexpr std::int64_t kSpinNs = 3 * kNanosPerMilli;

SOCKET BindLoopback() {
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

std::uint16_t PortOf(SOCKET s) {
  sockaddr_in address{};
  int length = sizeof address;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

}  // namespace

FakeServerScript Answering(std::int64_t ahead_ms, std::uint32_t delay_ms) {
  FakeReply reply;
  reply.delay_ms = delay_ms;
  reply.outward_ms = delay_ms / 2;
  FakeServerScript script;
  script.ahead_ms = ahead_ms;
  script.replies = {reply};
  return script;
}

FakeServerScript AnsweringAt(const TimeRecord& utc) {
  FakeServerScript script;
  script.time = utc;
  script.replies = {FakeReply{}};
  return script;
}

FakeServerScript Silent() { return {}; }

FakeServerScript Kissing(std::string_view code) {
  FakeReply reply;
  const std::string kiss(code);
  reply.tamper = [kiss](NtpPacket& packet) {
    packet[1] = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      packet[12 + i] = i < kiss.size() ? static_cast<std::uint8_t>(kiss[i]) : std::uint8_t{0};
    }
  };
  FakeServerScript script;
  script.replies = {reply};
  return script;
}

NtpPacket FakeNtpServers::AnswerTo(std::span<const std::uint8_t> request,
                                   const NtpTimestamp& received, const NtpTimestamp& sent) {
  NtpPacket packet{};
  packet[0] = (0 << 6) | (3 << 3) | 4;  // no leap second, version 3, server
  packet[1] = 2;                        // stratum
  packet[2] = 6;                        // poll: 64 s
  packet[3] = 0xEC;                     // precision: about a microsecond
  packet[12] = 127;                     // reference identifier: an upstream address
  packet[15] = 2;
  std::copy(received.begin(), received.end(), packet.begin() + 16);  // reference
  if (request.size() >= kNtpPacketSize) {
    std::copy_n(request.begin() + 40, 8, packet.begin() + 24);  // origin
  }
  std::copy(received.begin(), received.end(), packet.begin() + 32);  // receive
  std::copy(sent.begin(), sent.end(), packet.begin() + 40);          // transmit
  return packet;
}

FakeNtpServers::FakeNtpServers(std::vector<FakeServerScript> scripts)
    : scripts_(std::move(scripts)), requests_(scripts_.size()) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  bool bound = true;
  for (std::size_t i = 0; i < scripts_.size(); ++i) {
    const SOCKET s = BindLoopback();
    bound = bound && s != INVALID_SOCKET;
    sockets_.push_back(s);
    servers_.push_back({"127.0.0.1", s != INVALID_SOCKET ? PortOf(s) : std::uint16_t{0},
                        scripts_[i].operator_name.empty() ? "fake" + std::to_string(i + 1) + ".test"
                                                          : scripts_[i].operator_name});
  }
  other_port_ = BindLoopback();
  ready_ = bound && other_port_ != INVALID_SOCKET;
  if (ready_) thread_ = std::thread([this] { Serve(); });
}

FakeNtpServers::~FakeNtpServers() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  for (SOCKET s : sockets_) {
    if (s != INVALID_SOCKET) closesocket(s);
  }
  if (other_port_ != INVALID_SOCKET) closesocket(other_port_);
  WSACleanup();
}

std::vector<int> FakeNtpServers::RequestCounts() const {
  std::lock_guard lock(mutex_);
  std::vector<int> counts;
  for (const auto& received : requests_) counts.push_back(static_cast<int>(received.size()));
  return counts;
}

std::vector<std::vector<std::uint8_t>> FakeNtpServers::Requests(std::size_t index) const {
  std::lock_guard lock(mutex_);
  return requests_[index];
}

void FakeNtpServers::Serve() {
  while (!stop_) {
    // Send what has fallen due, in order of due time.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Pending& a, const Pending& b) { return a.due < b.due; });
    if (!pending_.empty() && pending_.front().due - ReadUtcClock() < kSpinNs) {
      while (ReadUtcClock() < pending_.front().due) YieldProcessor();
    }
    const UnixNanos now = ReadUtcClock();
    while (!pending_.empty() && pending_.front().due <= now) {
      const Pending& next = pending_.front();
      sendto(next.from, reinterpret_cast<const char*>(next.bytes.data()),
             static_cast<int>(next.bytes.size()), 0, reinterpret_cast<const sockaddr*>(&next.to),
             sizeof next.to);
      pending_.erase(pending_.begin());
    }
    std::int64_t wait_ns = kPollNs;
    if (!pending_.empty()) wait_ns = std::min(wait_ns, pending_.front().due - now - kSpinNs);
    wait_ns = std::max<std::int64_t>(wait_ns, 0);

    fd_set readable;
    FD_ZERO(&readable);
    for (SOCKET s : sockets_) FD_SET(s, &readable);
    timeval wait{0, static_cast<long>(wait_ns / 1000)};
    if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
    for (std::size_t i = 0; i < sockets_.size(); ++i) {
      if (!FD_ISSET(sockets_[i], &readable)) continue;
      std::array<char, 2048> buffer{};
      sockaddr_in from{};
      int from_length = sizeof from;
      const int received = recvfrom(sockets_[i], buffer.data(), static_cast<int>(buffer.size()), 0,
                                    reinterpret_cast<sockaddr*>(&from), &from_length);
      // Only ever answer the tests' own client.
      if (received < 0 || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) continue;
      Handle(i,
             std::span(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                       static_cast<std::size_t>(received)),
             from);
    }
  }
}

void FakeNtpServers::Handle(std::size_t index, std::span<const std::uint8_t> request,
                            const sockaddr_in& from) {
  {
    std::lock_guard lock(mutex_);
    requests_[index].emplace_back(request.begin(), request.end());
  }
  const UnixNanos arrived = ReadUtcClock();
  std::size_t count = 0;
  {
    std::lock_guard lock(mutex_);
    count = requests_[index].size();
  }
  const FakeServerScript& script = scripts_[index];
  const std::vector<FakeReply>& replies =
      script.by_request.empty() ? script.replies
                                : script.by_request[std::min(count, script.by_request.size()) - 1];
  for (const FakeReply& reply : replies) {
    NtpTimestamp received;
    NtpTimestamp sent;
    if (script.time) {
      received = sent = EncodeNtpTimestamp(*script.time);
    } else {
      const UnixNanos server_received =
          arrived + script.ahead_ms * kNanosPerMilli + std::int64_t{reply.outward_ms} * kNanosPerMilli;
      received = OctetsOf(NtpTimeFromUnixNanos(server_received));
      sent = OctetsOf(
          NtpTimeFromUnixNanos(server_received + std::int64_t{reply.held_ms} * kNanosPerMilli));
    }
    NtpPacket packet = AnswerTo(request, received, sent);
    if (reply.tamper) reply.tamper(packet);
    std::vector<std::uint8_t> bytes(packet.begin(), packet.end());
    bytes.resize(reply.length, 0);
    pending_.push_back({arrived + std::int64_t{reply.delay_ms} * kNanosPerMilli,
                        reply.from_other_port ? other_port_ : sockets_[index], from,
                        std::move(bytes)});
  }
}

}  // namespace vantrel::testing_support
