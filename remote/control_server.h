#pragma once
// The control port: an HTTP server on a thread of its own. It answers the
// state from the snapshots the window thread publishes and hands changes to
// the window thread (through ServerHooks::send: the Mailbox on Windows);
// their replies come back to the server's thread. Portable: what needs the
// system (the clock, the computer's names, the view's files, the hand-over)
// comes in through ServerHooks, which control_server_win.cpp fills on Windows.
//
// Requests are bounded: request line and headers 8 KiB (else 431), body
// 8 KiB (else 413) except a rundown sent with the token, kRundownBodyLimit
// (control_api.h), kIdleSeconds for a request to arrive whole (else it is
// closed); a Host header that does not name this machine is refused (403).
// /ws is a WebSocket feed: the state at every second and every change, a
// time probe, and the browser views' reports of how well they keep time
// (displays.h; GET /api/displays lists them); its handshake is refused (403) when it comes from a web page of
// another origin than this port's own (OriginAllowed), so no other site's
// page can read the feed.
//
// Connections are shared out by a ConnectionBudget (connection_budget.h):
// 96 places for anyone, 32 more kept back for loopback and for changes with
// the token, 64 feeds (a new one closes the feed heard from least recently),
// 16 connections from any one address other than loopback, and a half-sent
// request gives up its place to a newcomer when all are held. At most 192
// sockets are open at a time.
//
// Nothing the server hands to the window thread with a change owns anything
// of the server: the reply goes through a relay that Stop disconnects, so a
// reply that comes late, or a letter destroyed after the server, touches
// nothing that is gone.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "remote/change_reply.h"
#include "remote/connection_budget.h"
#include "remote/control_api.h"
#include "remote/state_json.h"

namespace vantrel::remote {

inline constexpr std::size_t kHeaderLimit = 8 * 1024;
inline constexpr std::size_t kBodyLimit = 8 * 1024;
// The most sockets the port holds open at a time.
inline constexpr int kMaxConnections = HardCap(BudgetLimits{});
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
  std::uint16_t port = 0;  // 0: any free port (Port() tells which)
  std::string token;  // empty: every change is refused
  // Empty: reading is open. Otherwise the state, the rundown, the displays,
  // the feed and the view's pages need it (?key=) or the token (CheckAccess).
  std::string viewKey;
};

// What the server takes from its surroundings. Each function is called on
// the server's thread (hostNames in Start).
struct ServerHooks {
  // The latest snapshot the window thread published.
  std::function<std::shared_ptr<const ClockSnapshot>()> snapshot;
  // Hands a change to the window thread; `done` receives the reply there. False
  // when it could not be handed over (`done` is then never called).
  std::function<bool(const Change&, ChangeDone)> send;
  // The PC clock now, as local time and Unix milliseconds.
  std::function<LocalStamp()> stamp;
  // The PC clock in Unix milliseconds, to the microsecond (the time probe).
  std::function<double()> unixMs;
  // The bytes of the view's file held under `resource` (view_assets.h); they
  // must stay valid for as long as the server runs. Nothing when missing.
  std::function<std::optional<std::string_view>(std::string_view resource)> viewBytes;
  // The names a Host header may give for this machine besides the loopback
  // ones and the address a request came in on (the computer's names).
  std::function<std::vector<std::string>()> hostNames;
  // Between GBK and UTF-8, for a rundown sent as CSV and the reasons a rundown
  // is refused for; without it a rundown is refused (415).
  std::shared_ptr<const rundown::TextCodec> codec = nullptr;
};

class ControlServer {
 public:
  using SnapshotSource = std::function<std::shared_ptr<const ClockSnapshot>()>;
  using ChangeSender = std::function<bool(const Change&, ChangeDone)>;
  using StampSource = std::function<LocalStamp()>;

  ControlServer(ServerHooks hooks, const ZoneConversions& zones);
#ifdef _WIN32
  // The system's clock, the computer's names and the exe's resources for the
  // rest (control_server_win.cpp).
  ControlServer(SnapshotSource snapshot, ChangeSender send, StampSource stamp,
                const ZoneConversions& zones);
#endif
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  // Other limits than the usual ones for the connections (BudgetLimits);
  // before Start.
  void SetLimits(const BudgetLimits& limits);
  // Opens the port and starts the thread. False, with the reason in `error`
  // and the system's error number in `systemError` (when given), when the
  // port cannot be opened (taken, not allowed).
  bool Start(const ServerOptions& options, std::string& error, int* systemError = nullptr);
  // Closes the port and every connection and ends the thread. Replies to
  // changes handed over before are dropped from then on, whenever they come.
  void Stop();
  // The port it listens on, once started.
  std::uint16_t Port() const;
  // The token for the requests that follow, without closing the port. Any
  // thread; it never waits for the server.
  void SetToken(std::string token);
  // The view key likewise (empty: reading open again).
  void SetViewKey(std::string key);
  // A new snapshot was published: the feed pushes it when it shows something
  // new (each second, each change). Any thread; it never waits for the server.
  void Notify();

  // The server's state, shared with its connections (control_server.cpp).
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

#ifdef _WIN32
// The PC clock now: local time with milliseconds and Unix milliseconds, from
// one reading of the system time (control_server_win.cpp).
LocalStamp ReadLocalStamp();
#endif

}  // namespace vantrel::remote
