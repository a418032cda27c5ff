#include "timesync/ntp_client.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <random>
#include <system_error>
#include <utility>

#include "timesync/udp_socket.h"
#include "ui/system_clock.h"

namespace vantrel {
namespace {

// While waiting for a reply the worker looks this often whether it should
// stop.
constexpr std::uint64_t kStopCheckMs = 50;
// How long destruction waits for a running query to notice that it is to stop.
constexpr auto kStopWait = std::chrono::seconds(2);

// Bits of a request's transmit fraction below about 15 microseconds are
// random (RFC 5905, 9.1), so no two requests carry the same time.
constexpr std::uint64_t kRandomTransmitBits = 0xFFFF;

std::uint64_t RandomSeed() {
  try {
    std::random_device entropy;
    return (std::uint64_t{entropy()} << 32) | entropy();
  } catch (const std::exception&) {
    // No entropy source: the clock's low bits still differ from run to run.
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    return static_cast<std::uint64_t>(counter.QuadPart) ^ GetCurrentProcessId();
  }
}

bool Stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_family == b.sin_family && a.sin_port == b.sin_port &&
         a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// A reply that carries our transmit time back is the server's word on this
// request, usable or not; anything else may be a stray or forged datagram,
// and the genuine reply may still follow.
bool EchoesOurTransmit(std::span<const std::uint8_t> reply, const NtpTimestamp& transmit) {
  return reply.size() >= kNtpPacketSize &&
         std::equal(transmit.begin(), transmit.end(), reply.begin() + 24);
}

enum class Reply { kUsable, kNone, kGoAway };

// Waits until `deadline_ms` for a usable reply from `server`, which `socket`
// has just sent our request to; `arrived` is our clock when it came.
Reply AwaitReply(UdpSocket& socket, const sockaddr_in& server, const NtpTimestamp& transmit,
                 std::uint64_t deadline_ms, const std::atomic<bool>* stop,
                 std::vector<std::uint8_t>& reply, std::uint64_t& received_ms, UnixNanos& arrived) {
  for (;;) {
    const SOCKET handle = socket.Handle();
    const std::uint64_t now = GetTickCount64();
    if (handle == 0 || now >= deadline_ms || Stopped(stop)) return Reply::kNone;
    const std::uint64_t wait_ms = std::min(deadline_ms - now, kStopCheckMs);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(handle, &readable);
    timeval wait{0, static_cast<long>(wait_ms * 1000)};
    const int ready = select(0, &readable, nullptr, nullptr, &wait);
    if (ready < 0) return Reply::kNone;
    if (ready == 0) continue;
    // A datagram is waiting, so this returns at once.
    reply = socket.Receive(kNtpReceiveTimeoutMs);
    arrived = ReadUtcClock();
    received_ms = GetTickCount64();
    if (reply.empty() || !SameEndpoint(socket.PeerAddress(), server)) continue;
    std::string kiss_code;
    if (IsUsableReply(reply, transmit, &kiss_code)) {
      const NtpTime received = NtpTimeOf(ReceiveTimestampOf(reply));
      const NtpTime sent = NtpTimeOf(TransmitTimestampOf(reply));
      // A server whose clock reads before this program existed, or decades
      // ahead, is broken: as good as no answer. So is one that answered
      // before it was asked, or held the answer longer than the exchange
      // took.
      const bool believable =
          IsBelievableServerTime(received) && IsBelievableServerTime(sent) &&
          IsPossibleExchange(NtpTimeOf(transmit), received, sent, NtpTimeFromUnixNanos(arrived));
      return believable ? Reply::kUsable : Reply::kNone;
    }
    if (KissDropsServer(kiss_code)) return Reply::kGoAway;
    if (EchoesOurTransmit(reply, transmit)) return Reply::kNone;
  }
}

}  // namespace

std::string OperatorOf(const NtpServer& server) {
  return server.operator_name.empty() ? NtpOperatorOf(server.host) : server.operator_name;
}

std::vector<NtpServer> NtpServersFrom(std::string_view list, std::uint16_t port) {
  std::vector<NtpServer> servers;
  for (std::string& host : SplitServerList(list)) servers.push_back({std::move(host), port, {}});
  return servers;
}

std::vector<NtpServer> BuiltInServers() { return NtpServersFrom(BuiltInNtpServers, kNtpPort); }

std::string ResolveHostAddress(const std::string& host) {
  const hostent* entry = gethostbyname(host.c_str());
  if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr) {
    return {};
  }
  const auto* octets = reinterpret_cast<const unsigned char*>(entry->h_addr_list[0]);
  std::string text;
  for (int i = 0; i < entry->h_length; ++i) {
    if (i > 0) text += '.';
    text += std::to_string(octets[i]);
  }
  return text;
}

UnixNanos ReadUtcClock() {
  const FILETIME now = SystemClockNow();
  // File times count 100 ns steps from 1601-01-01 00:00:00 UTC.
  constexpr std::int64_t kUnixEpochTicks = 116444736000000000;
  const auto ticks =
      static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
  return (ticks - kUnixEpochTicks) * 100;
}

NtpResult QueryBeijingTime(std::span<const NtpServer> servers, std::set<NtpServer>& out_of_use,
                           const std::atomic<bool>* stop, const std::atomic<bool>* confirm) {
  WSADATA wsa_data;
  WSAStartup(MAKEWORD(2, 2), &wsa_data);
  std::mt19937_64 random(RandomSeed());

  NtpResult result;
  UnixNanos answered_at = 0;
  {
    // Closed before the socket library stops.
    UdpSocket socket;
    for (const NtpServer& server : servers) {
      if (Stopped(stop)) break;
      if (out_of_use.contains(server)) continue;
      const std::string address = ResolveHostAddress(server.host);
      const std::string endpoint =
          address.empty() ? std::string() : address + ":" + std::to_string(server.port);
      const std::string operator_name = OperatorOf(server);
      // Seeking confirmation: past servers that answered already and servers
      // that cannot confirm the first prompt answer.
      if (result.confirming && !WorthAsking(result.answers, operator_name, endpoint)) continue;
      // Read after the name lookup, which can take long, just before sending.
      const NtpTime sent = (NtpTimeFromUnixNanos(ReadUtcClock()) & ~kRandomTransmitBits) |
                           (random() & kRandomTransmitBits);
      const NtpTimestamp transmit = OctetsOf(sent);
      // A failed send leaves no socket, and the wait below ends at once.
      socket.SendTo(address, server.port, BuildNtpRequest(transmit));
      const sockaddr_in destination = socket.PeerAddress();
      std::vector<std::uint8_t> reply;
      std::uint64_t received_ms = 0;
      UnixNanos arrived = 0;
      const Reply outcome =
          AwaitReply(socket, destination, transmit, GetTickCount64() + kNtpReceiveTimeoutMs, stop,
                     reply, received_ms, arrived);
      if (outcome == Reply::kGoAway) out_of_use.insert(server);
      if (outcome != Reply::kUsable) continue;
      const NtpSample sample =
          MeasureNtpSample(sent, NtpTimeOf(ReceiveTimestampOf(reply)),
                           NtpTimeOf(TransmitTimestampOf(reply)), NtpTimeFromUnixNanos(arrived));
      result.answers.push_back({operator_name, endpoint, sample});
      if (!result.answered) {
        result.answered = true;
        result.sample = sample;
        result.received_ms = received_ms;
        answered_at = arrived;
        if (confirm == nullptr || !confirm->load()) break;
        result.confirming = true;
      }
      if (ConfirmingPair(result.answers)) break;
    }
  }
  WSACleanup();

  if (result.answered) {
    result.beijing = UtcToBeijing(UtcRecordOf(answered_at + result.sample.offset_ns));
  }
  return result;
}

struct NtpService::Shared {
  mutable std::mutex mutex;
  std::condition_variable thread_done_changed;
  bool running = false;
  bool thread_done = true;
  // Read by the running query too, when its first answer is in.
  std::atomic<bool> set_clock{false};
  std::optional<NtpResult> result;
  std::set<NtpServer> out_of_use;
  std::atomic<bool> stop{false};
};

NtpService::NtpService() : NtpService(BuiltInServers()) {}

NtpService::NtpService(std::vector<NtpServer> servers)
    : servers_(std::move(servers)), shared_(std::make_shared<Shared>()) {}

NtpService::~NtpService() {
  shared_->stop = true;
  if (!worker_.joinable()) return;
  std::unique_lock lock(shared_->mutex);
  const bool done =
      shared_->thread_done_changed.wait_for(lock, kStopWait, [&] { return shared_->thread_done; });
  lock.unlock();
  // A name lookup cannot be interrupted; a worker stuck in one holds its own
  // share of the state and ends without posting.
  if (done) {
    worker_.join();
  } else {
    worker_.detach();
  }
}

bool NtpService::StartQuery(HWND notify, UINT message, bool set_clock) {
  std::set<NtpServer> out_of_use;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->running) {
      if (set_clock) shared_->set_clock = true;
      return false;
    }
  }
  // The previous worker has handed over its result and is about to end.
  if (worker_.joinable()) worker_.join();
  {
    std::lock_guard lock(shared_->mutex);
    shared_->running = true;
    shared_->thread_done = false;
    shared_->set_clock = set_clock;
    out_of_use = shared_->out_of_use;
  }
  try {
    worker_ = std::thread([shared = shared_, servers = servers_, out_of_use = std::move(out_of_use),
                           notify, message]() mutable {
      NtpResult result = QueryBeijingTime(servers, out_of_use, &shared->stop, &shared->set_clock);
      {
        std::lock_guard lock(shared->mutex);
        result.set_clock = shared->set_clock;
        shared->result = result;
        shared->out_of_use = std::move(out_of_use);
        shared->running = false;
      }
      if (!shared->stop) PostMessageW(notify, message, 0, 0);
      {
        std::lock_guard lock(shared->mutex);
        shared->thread_done = true;
      }
      shared->thread_done_changed.notify_all();
    });
  } catch (const std::system_error&) {
    std::lock_guard lock(shared_->mutex);
    shared_->running = false;
    shared_->thread_done = true;
    return false;
  }
  return true;
}

bool NtpService::Running() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->running;
}

std::optional<NtpResult> NtpService::TakeResult() {
  std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->result, std::nullopt);
}

std::vector<NtpServer> NtpService::ServersOutOfUse() const {
  std::vector<NtpServer> dropped;
  std::lock_guard lock(shared_->mutex);
  for (const NtpServer& server : servers_) {
    if (shared_->out_of_use.contains(server)) dropped.push_back(server);
  }
  return dropped;
}

bool SetSystemClockUtc(const TimeRecord& utc) {
  // The right to change the system time is held but off by default, even for
  // an administrator; without it SetSystemTime fails.
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValueW(nullptr, SE_SYSTEMTIME_NAME, &privileges.Privileges[0].Luid)) {
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    CloseHandle(token);
  }
  SYSTEMTIME time{};
  time.wYear = utc.year;
  time.wMonth = utc.month;
  time.wDay = utc.day;
  time.wHour = utc.hour;
  time.wMinute = utc.minute;
  time.wSecond = utc.second;
  time.wMilliseconds = utc.milliseconds;
  return SetSystemTime(&time) != FALSE;
}

TimePageClock::TimePageClock(HWND notify, UINT message, std::vector<NtpServer> servers,
                             ClockSetter set_clock, Teller tell, ClockReader read_clock)
    : notify_(notify),
      message_(message),
      set_clock_(std::move(set_clock)),
      tell_(std::move(tell)),
      read_clock_(std::move(read_clock)),
      service_(std::move(servers)) {}

TimePageClock::Texts TimePageClock::Tick(bool page_visible) {
  const std::uint64_t now = GetTickCount64();
  if (schedule_.Due(now, page_visible) && service_.StartQuery(notify_, message_)) {
    schedule_.QueryStarted(now);
  }
  Texts texts;
  if (const std::optional<TimeRecord> beijing = reading_.At(read_clock_())) {
    texts.beijing = FormatTimeWithMillis(*beijing);
  }
  texts.sample = reading_.SampleText();
  return texts;
}

void TimePageClock::SyncPcClock() {
  const std::uint64_t now = GetTickCount64();
  if (service_.StartQuery(notify_, message_, true)) schedule_.QueryStarted(now);
}

void TimePageClock::OnResult() {
  const std::optional<NtpResult> result = service_.TakeResult();
  if (!result) return;
  if (result->answered) {
    reading_.Answered(result->sample);
    if (onAnswer) onAnswer(result->sample);
  } else {
    reading_.Failed();
  }
  if (!result->set_clock) return;
  // The click came when the query under way had already stopped looking for
  // a second server: ask afresh.
  if (result->answered && !result->confirming && service_.StartQuery(notify_, message_, true)) {
    schedule_.QueryStarted(GetTickCount64());
    return;
  }
  SetPcClock(*result);
}

void TimePageClock::SetPcClock(const NtpResult& result) {
  const ClockSettingDecision decision = DecideClockSetting(result.answers);
  std::string refusal = decision.refusal;
  if (decision.set_from) {
    // The offset holds for a while; the time set is read now.
    const UnixNanos now = read_clock_();
    const TimeRecord utc = ClockSettingAt(now, decision.set_from->offset_ns);
    if (set_clock_ && set_clock_(utc)) {
      // The page shows the answer the clock was set from, now with the step.
      reading_.Answered(*decision.set_from);
      reading_.ClockStepped(UnixNanosOf(utc).value_or(now) - now);
      if (onClockSet) onClockSet();
      return;
    }
    refusal = kSyncRefusedText;
  }
  if (tell_) tell_(refusal);
}

}  // namespace vantrel
