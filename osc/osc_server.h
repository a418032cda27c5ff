#pragma once
// OSC in: a UDP receiver on a thread of its own (Asio). Each datagram from a
// sender allowed (ip_ranges.h: loopback always, else OSC来源) is read as an
// OSC packet (osc_codec.h), and each of its messages, bundles opened, becomes
// the control port's change through OscToChange (osc_commands.h); the change
// is handed to the window thread through the `send` hook (on Windows the
// Mailbox), which carries it out as it carries out the same change over HTTP.
//
// Everything is bounded: the receive buffer is kReceiveBufferBytes, a packet
// above the codec's cap (kMaxPacketBytes) is dropped unread, and at most
// `maxInFlight` changes wait for the window thread at a time; a change beyond
// that is dropped, so a flood of messages cannot flood the window thread.
// Whatever is ignored is counted (OscCounts); the counts are atomics, read
// from any thread.
//
// Nothing the receiver hands over with a change holds anything of the
// receiver but its counts (shared): a reply that comes late, or a change
// dropped unanswered after Stop, touches nothing that is gone. Portable; the
// Windows program and the native sanitizer tests (tests/sanitize) build it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "osc/ip_ranges.h"
#include "osc/osc_status.h"
#include "remote/change_reply.h"
#include "remote/control_api.h"

namespace vantrel::osc {

// Room for any UDP datagram over IPv4 (65,507 bytes of payload).
inline constexpr std::size_t kReceiveBufferBytes = 64 * 1024;
inline constexpr int kMaxChangesInFlight = 32;

struct OscServerOptions {
  bool lan = false;        // every interface; otherwise 127.0.0.1 only
  std::uint16_t port = 0;  // 0: any free port (Port() tells which)
  SenderList senders;      // besides loopback
  int maxInFlight = kMaxChangesInFlight;
  // The receive buffer: a datagram that fills it is taken as cut off (the
  // system may truncate what does not fit) and dropped as oversized.
  std::size_t receiveBuffer = kReceiveBufferBytes;
};

class OscServer {
 public:
  // Hands a change to the window thread; `done` receives the reply there.
  // False when it could not be handed over (`done` is then destroyed unused).
  // Called on the receiver's thread; it must not wait.
  using ChangeSender = std::function<bool(const remote::Change&, remote::ChangeDone)>;

  explicit OscServer(ChangeSender send);
  ~OscServer();
  OscServer(const OscServer&) = delete;
  OscServer& operator=(const OscServer&) = delete;

  // Opens the port and starts the thread. False, with the reason in `error`
  // and the system's error number in `systemError` (when given), when the
  // port cannot be opened (taken, not allowed).
  bool Start(const OscServerOptions& options, std::string& error, int* systemError = nullptr);
  // Closes the port and ends the thread; as quick as stopping an idle Asio
  // loop (the thread never waits for anything else). Changes still waiting
  // for the window thread stay there; their replies only count.
  void Stop();
  // The port it listens on, once started.
  std::uint16_t Port() const;

  // Any thread.
  OscCounts Counts() const;
  // Changes handed over whose reply has not come (nor been dropped) yet.
  int InFlight() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vantrel::osc
