#pragma once
// The NTP client of the time page: asks a list of servers in order for the
// time and measures this PC's clock against the first usable answer (offset
// and round trip, RFC 5905), which gives the Beijing time (UTC+8). The PC
// clock is set only from two answers that check each other (ntp_setting.h).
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

#include "timesync/ntp_offset.h"
#include "timesync/ntp_packet.h"
#include "timesync/ntp_schedule.h"
#include "timesync/ntp_setting.h"

namespace vantrel {

struct NtpServer {
  std::string host;  // host name or dotted quad
  std::uint16_t port = kNtpPort;
  // Whose server it is; empty: NtpOperatorOf(host). Servers of one operator
  // do not confirm each other's time.
  std::string operator_name;
  friend auto operator<=>(const NtpServer&, const NtpServer&) = default;
};

// The operator of a server of the list.
std::string OperatorOf(const NtpServer& server);

// The hosts of a CR LF separated list, in order, each on `port`.
std::vector<NtpServer> NtpServersFrom(std::string_view list, std::uint16_t port = kNtpPort);
// BuiltInNtpServers on port 123: the servers the program asks.
std::vector<NtpServer> BuiltInServers();

// The first IPv4 address of a host as a dotted quad; empty when the name does
// not resolve. The socket library must be started.
std::string ResolveHostAddress(const std::string& host);

// How long each server has to answer.
inline constexpr std::int32_t kNtpReceiveTimeoutMs = 1000;

// The PC's UTC clock, from the precise system clock where Windows has it (8
// and later, looked up at run time), otherwise from the ordinary one.
UnixNanos ReadUtcClock();

struct NtpResult {
  bool answered = false;
  // The measurement of the answer that counted; zeros without one.
  NtpSample sample;
  // The query went on down the list after the first answer for two that the
  // clock may be set from (it was asked to confirm).
  bool confirming = false;
  // Every answer the query got, in list order, the first one included.
  std::vector<NtpAnswer> answers;
  // Beijing time when the answer arrived (our clock plus the offset), or
  // NtpFailureTime when no server answered.
  TimeRecord beijing = NtpFailureTime();
  // GetTickCount64 when the answer arrived.
  std::uint64_t received_ms = 0;
  // Someone asked for the PC clock to be set from this result.
  bool set_clock = false;
};

// One query, blocking: starts and stops the socket library and tries each
// server in order that is not in `out_of_use`. Every request carries its own
// transmit time, our clock at sending with random low bits of the fraction,
// so that a reply matches exactly one request. A server's reply counts only
// when it comes from the address and port the request went to, passes
// IsUsableReply for that request, carries believable times
// (IsBelievableServerTime) and makes a possible exchange with our send and
// arrival times (IsPossibleExchange); other datagrams are ignored while that
// server's second runs, and a reply to our request that fails the later
// checks counts as no answer. A kiss-o'-death that KissDropsServer names puts
// the server into `out_of_use`. Setting `*stop` ends the query early, without
// an answer.
// When `*confirm` is set by the time the first answer is in, the query goes on
// down the list, past addresses and ports that answered and past servers of
// the first prompt answer's operator (WorthAsking), until it has two answers
// to weigh (ConfirmingPair) or runs out of servers.
NtpResult QueryBeijingTime(std::span<const NtpServer> servers, std::set<NtpServer>& out_of_use,
                           const std::atomic<bool>* stop = nullptr,
                           const std::atomic<bool>* confirm = nullptr);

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
  // the window `notify`, whose thread then calls TakeResult. With `set_clock`
  // the query seeks two answers to set the clock from. While a
  // query is running no other starts and the result is false; `set_clock`
  // then marks the running query's result instead, and the query seeks the
  // confirmation if it has not yet stopped looking: it measures afresh, and
  // an offset stays good to set from for far longer than a query takes.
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

// Sets the PC clock (SetSystemTime) to a UTC time, after enabling the right to
// change the system time where the process may. False when the clock was not
// set.
bool SetSystemClockUtc(const TimeRecord& utc);

// The Beijing time of the settings window's time page: asks the servers when
// the page comes into view and then every 64 seconds while it stays in view,
// shows the PC clock plus the measured offset between answers, and sets the PC
// clock on request.
class TimePageClock {
 public:
  // Sets the PC clock to a UTC time; false when it was not set. Tests replace
  // it, so that no test changes the machine's clock.
  using ClockSetter = std::function<bool(const TimeRecord& utc)>;
  // Tells the operator why the clock was not set.
  using Teller = std::function<void(const std::string& text)>;
  // Reads the PC's UTC clock.
  using ClockReader = std::function<UnixNanos()>;

  // Results are announced by posting `message` to `notify` (the settings
  // window), whose handler calls OnResult.
  TimePageClock(HWND notify, UINT message, std::vector<NtpServer> servers = BuiltInServers(),
                ClockSetter set_clock = SetSystemClockUtc, Teller tell = {},
                ClockReader read_clock = ReadUtcClock);

  struct Texts {
    // Each nothing until the first query has ended.
    std::optional<std::string> beijing;  // FormatTimeWithMillis of the Beijing time
    std::optional<std::string> sample;   // offset and round trip, or "无应答"
  };

  // Every tick of the page's 100 ms timer: starts a query when one is due and
  // returns the texts for the Beijing time and the measurement labels.
  Texts Tick(bool page_visible);
  // A click on the sync button: asks afresh (or joins the query under way) for
  // two prompt answers from servers of two operators; OnResult then sets the
  // PC clock from the one with the shorter round trip when they agree
  // (DecideClockSetting) or tells the operator why not.
  void SyncPcClock();
  // The handler of `message`.
  void OnResult();

  // Called by OnResult with each answer a query got (the control port reports the last one).
  std::function<void(const NtpSample&)> onAnswer;
  // Called once the PC clock has been set.
  std::function<void()> onClockSet;

 private:
  void SetPcClock(const NtpResult& result);

  HWND notify_;
  UINT message_;
  ClockSetter set_clock_;
  Teller tell_;
  ClockReader read_clock_;
  NtpService service_;
  NtpPollSchedule schedule_;
  BeijingClockReading reading_;
};

}  // namespace vantrel
