#pragma once
// The NTP client of the time page: asks a list of servers in order for the
// time and turns the first usable answer into Beijing time (UTC+8).
//
// A query can take seconds (a name lookup and up to a second's wait per
// server), so the user-interface thread never runs one itself: NtpService
// runs it on a worker thread and posts a message to a window when it is done.

#include <winsock2.h>

#include <atomic>
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "timesync/ntp_packet.h"
#include "timesync/ntp_schedule.h"

namespace vantrel {

struct NtpServer {
  std::string host;  // host name or dotted quad
  std::uint16_t port = kNtpPort;
  friend auto operator<=>(const NtpServer&, const NtpServer&) = default;
};

// The hosts of a CR LF separated list, in order, each on `port`.
std::vector<NtpServer> NtpServersFrom(std::string_view list, std::uint16_t port = kNtpPort);
// BuiltInNtpServers on port 123: the servers the program asks.
std::vector<NtpServer> BuiltInServers();

// The first IPv4 address of a host as a dotted quad; empty when the name does
// not resolve. The socket library must be started.
std::string ResolveHostAddress(const std::string& host);

// How long each server has to answer.
inline constexpr std::int32_t kNtpReceiveTimeoutMs = 1000;

struct NtpResult {
  // The answer in Beijing time with milliseconds, or NtpFailureTime when no
  // server answered.
  TimeRecord beijing = NtpFailureTime();
  bool answered = false;
  // GetTickCount64 when the answer arrived, for running the time on.
  std::uint64_t received_ms = 0;
  // Someone asked for the PC clock to be set from this result.
  bool set_clock = false;
};

// One query, blocking: starts and stops the socket library, reads the UTC
// clock once, then tries each server in order that is not in `out_of_use`.
// A server's reply counts only when it comes from the address and port the
// request went to and passes IsUsableReply; other datagrams are ignored while
// that server's second runs. A kiss-o'-death that KissDropsServer names puts
// the server into `out_of_use`. Setting `*stop` ends the query early, without
// an answer.
NtpResult QueryBeijingTime(std::span<const NtpServer> servers, std::set<NtpServer>& out_of_use,
                           const std::atomic<bool>* stop = nullptr);

// Runs queries on a worker thread, one at a time, and remembers across
// queries which servers asked not to be asked again.
class NtpService {
 public:
  // Asks BuiltInServers().
  NtpService();
  explicit NtpService(std::vector<NtpServer> servers);
  // Ends a running query; waits for its thread briefly and otherwise lets it
  // finish on its own, without posting.
  ~NtpService();
  NtpService(const NtpService&) = delete;
  NtpService& operator=(const NtpService&) = delete;

  // Starts a query. When it ends, `message` (wParam and lParam 0) is posted to
  // the window `notify`, whose thread then calls TakeResult. While a query is
  // running no other starts and the result is false; `set_clock` then marks
  // the running query's result instead, which is fresh enough to set from.
  bool StartQuery(HWND notify, UINT message, bool set_clock = false);
  bool Running() const;
  // The result of the last finished query, once; nothing when there is none.
  std::optional<NtpResult> TakeResult();
  // Servers that sent a RATE, DENY or RSTR kiss-o'-death, in list order.
  std::vector<NtpServer> ServersOutOfUse() const;

 private:
  struct Shared;

  std::vector<NtpServer> servers_;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};

// Sets the PC's local clock to the whole second of a query's Beijing time;
// does nothing for NtpFailureTime. False when nothing was set, which includes
// a refusal for want of the right to change the system time.
bool SetPcClockFromBeijing(const TimeRecord& beijing);

// The Beijing time of the settings window's time page: asks the servers when
// the page comes into view and then every 64 seconds while it stays in view,
// runs the time on between answers and sets the PC clock on request.
class TimePageClock {
 public:
  using ClockSetter = std::function<bool(const TimeRecord&)>;

  // Results are announced by posting `message` to `notify` (the settings
  // window), whose handler calls OnResult.
  TimePageClock(HWND notify, UINT message, std::vector<NtpServer> servers = BuiltInServers(),
                ClockSetter set_clock = SetPcClockFromBeijing);

  // Every tick of the page's 100 ms timer: starts a query when one is due and
  // returns the text for the Beijing time label.
  std::string Tick(bool page_visible);
  // A click on the sync button: asks afresh (or joins the query under way)
  // and sets the PC clock from the answer; no answer leaves the clock alone.
  void SyncPcClock();
  // The handler of `message`.
  void OnResult();

 private:
  HWND notify_;
  UINT message_;
  ClockSetter set_clock_;
  NtpService service_;
  NtpPollSchedule schedule_;
  BeijingClockReading reading_;
};

}  // namespace vantrel
