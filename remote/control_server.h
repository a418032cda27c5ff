#pragma once
// The control port: an HTTP server on a thread of its own. It answers the
// state from the snapshots the window thread publishes and hands changes to
// the window thread (Mailbox); their replies come back to the server's thread. Requests are
// bounded: request line and headers 8 KiB (else 431), body 8 KiB (else 413),
// 64 connections, 10 s for a request to arrive; a Host header that does not
// name this machine is refused. /ws is a WebSocket feed: the state at every
// second and every change, and a time probe.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "remote/control_api.h"
#include "remote/mailbox_win.h"
#include "remote/state_json.h"

namespace vantrel::remote {

inline constexpr std::size_t kHeaderLimit = 8 * 1024;
inline constexpr std::size_t kBodyLimit = 8 * 1024;
inline constexpr int kMaxConnections = 64;
inline constexpr int kIdleSeconds = 10;
// How long the feed waits after the first read-out of a second turns, for
// the others to turn too.
inline constexpr int kFeedSettleMs = 25;
// The largest message a feed client may send.
inline constexpr std::size_t kFeedMessageLimit = 4 * 1024;
// How long a change may take on the window thread before the request gets 503
// (the server waits without blocking: other requests go on meanwhile).
inline constexpr int kChangeWaitMs = 5000;

struct ServerOptions {
  bool lan = false;  // every interface; otherwise 127.0.0.1 only
  std::uint16_t port = 0;
  std::string token;  // empty: every change is refused
};

class ControlServer {
 public:
  using SnapshotSource = std::function<std::shared_ptr<const ClockSnapshot>()>;
  // Hands a change to the window thread (Mailbox::Post).
  using ChangeSender = std::function<bool(const Change&, Mailbox::Done)>;
  using StampSource = std::function<LocalStamp()>;

  // Each function is called on the server's thread.
  ControlServer(SnapshotSource snapshot, ChangeSender send, StampSource stamp,
                const ZoneConversions& zones);
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  // Opens the port and starts the thread. False, with the reason in `error`
  // and the system's error number in `systemError` (when given), when the
  // port cannot be opened (taken, not allowed).
  bool Start(const ServerOptions& options, std::string& error, int* systemError = nullptr);
  // Closes the port and every connection and ends the thread.
  void Stop();
  // The token for the requests that follow, without closing the port. Any
  // thread; it never waits for the server.
  void SetToken(std::string token);
  // A new snapshot was published: the feed pushes it when it shows something
  // new (each second, each change). Any thread; it never waits for the server.
  void Notify();

  // The server's state, shared with its connections (control_server.cpp).
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The PC clock now: local time with milliseconds and Unix milliseconds, from
// one reading of the system time.
LocalStamp ReadLocalStamp();

}  // namespace vantrel::remote
