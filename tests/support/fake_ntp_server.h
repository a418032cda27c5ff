#pragma once
// NTP servers of our own on 127.0.0.1 for the Windows-side tests: each listens
// on an ephemeral port and answers every request by a script (a proper
// answer, silence, a late answer, a short or tampered one, a kiss-o'-death,
// an answer from another port), counting what it gets. They run on a thread of
// the test program and only ever send to the requester.

#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "timesync/ntp_client.h"
#include "timesync/ntp_packet.h"

namespace vantrel::testing_support {

// One datagram sent for each request. A server whose clock runs with the test
// machine's stamps a request as received `outward_ms` after it really arrived
// and its answer as sent `held_ms` after that, and sends it `delay_ms` after
// the request arrived: the answer of a server at the far end of a path that
// takes outward_ms there and delay_ms - outward_ms - held_ms back.
struct FakeReply {
  std::uint32_t delay_ms = 0;              // after the request arrived
  std::uint32_t outward_ms = 0;
  std::int32_t held_ms = 0;                // below 0: a server that stamps nonsense
  std::size_t length = kNtpPacketSize;     // fewer cuts the answer short
  bool from_other_port = false;            // sent from a socket the client never asked
  std::function<void(NtpPacket&)> tamper;  // changes the proper answer first
};

struct FakeServerScript {
  // Whose server it is (NtpServer::operator_name); empty: an operator of its
  // own, fake<n>.test with n its place in the list counting from 1. All the
  // servers listen on one address, so operators tell them apart.
  std::string operator_name;
  // UTC in the receive, transmit and reference timestamps of every answer;
  // when unset, the test machine's clock plus `ahead_ms`, stamped as FakeReply
  // says.
  std::optional<TimeRecord> time;
  std::int64_t ahead_ms = 0;
  // Sent for every request; none: the server stays silent.
  std::vector<FakeReply> replies;
  // When not empty: what is sent for the first, second ... request instead,
  // the last entry for any later one.
  std::vector<std::vector<FakeReply>> by_request;
};

// Scripts for the usual cases.
// A server whose clock is `ahead_ms` ahead of the test machine's, answering
// `delay_ms` after the request came, half of it on each way.
FakeServerScript Answering(std::int64_t ahead_ms, std::uint32_t delay_ms = 0);
// A server that answers with a fixed time.
FakeServerScript AnsweringAt(const TimeRecord& utc);
FakeServerScript Silent();
FakeServerScript Kissing(std::string_view code);

class FakeNtpServers {
 public:
  // Binds one socket per script on 127.0.0.1 and starts serving. The socket
  // library is started for the object's lifetime.
  explicit FakeNtpServers(std::vector<FakeServerScript> scripts);
  ~FakeNtpServers();
  FakeNtpServers(const FakeNtpServers&) = delete;
  FakeNtpServers& operator=(const FakeNtpServers&) = delete;

  // Every socket is bound and the serving thread runs.
  bool Ready() const { return ready_; }
  // {"127.0.0.1", port, operator} of each server, in script order.
  const std::vector<NtpServer>& Servers() const { return servers_; }
  NtpServer Server(std::size_t index) const { return servers_[index]; }
  // Requests each server has received so far.
  std::vector<int> RequestCounts() const;
  std::vector<std::vector<std::uint8_t>> Requests(std::size_t index) const;

  // The proper answer to `request` with the given receive and transmit times;
  // the reference time is the receive time.
  static NtpPacket AnswerTo(std::span<const std::uint8_t> request, const NtpTimestamp& received,
                            const NtpTimestamp& sent);

 private:
  struct Pending {
    UnixNanos due;
    SOCKET from;
    sockaddr_in to;
    std::vector<std::uint8_t> bytes;
  };

  void Serve();
  void Handle(std::size_t index, std::span<const std::uint8_t> request, const sockaddr_in& from);

  std::vector<FakeServerScript> scripts_;
  std::vector<SOCKET> sockets_;
  SOCKET other_port_ = INVALID_SOCKET;
  std::vector<NtpServer> servers_;
  mutable std::mutex mutex_;
  std::vector<std::vector<std::vector<std::uint8_t>>> requests_;
  std::vector<Pending> pending_;  // only the serving thread touches it
  bool ready_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace vantrel::testing_support
