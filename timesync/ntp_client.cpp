#include "timesync/ntp_client.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

#include "timesync/udp_socket.h"

namespace vantrel {
namespace {

// While waiting for a reply the worker looks this often whether it should
// stop.
constexpr std::uint64_t kStopCheckMs = 50;
// How long destruction waits for a running query to notice that it is to stop.
constexpr auto kStopWait = std::chrono::seconds(2);

TimeRecord RecordOf(const SYSTEMTIME& time) {
  TimeRecord record;
  record.year = time.wYear;
  record.month = time.wMonth;
  record.day = time.wDay;
  record.hour = time.wHour;
  record.minute = time.wMinute;
  record.second = time.wSecond;
  record.milliseconds = time.wMilliseconds;
  return record;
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
// has just sent our request to.
Reply AwaitReply(UdpSocket& socket, const sockaddr_in& server, const NtpTimestamp& transmit,
                 std::uint64_t deadline_ms, const std::atomic<bool>* stop,
                 std::vector<std::uint8_t>& reply, std::uint64_t& received_ms) {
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
    received_ms = GetTickCount64();
    if (reply.empty() || !SameEndpoint(socket.PeerAddress(), server)) continue;
    std::string kiss_code;
    if (IsUsableReply(reply, transmit, &kiss_code)) return Reply::kUsable;
    if (KissDropsServer(kiss_code)) return Reply::kGoAway;
    if (EchoesOurTransmit(reply, transmit)) return Reply::kNone;
  }
}

}  // namespace

std::vector<NtpServer> NtpServersFrom(std::string_view list, std::uint16_t port) {
  std::vector<NtpServer> servers;
  for (std::string& host : SplitServerList(list)) servers.push_back({std::move(host), port});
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

NtpResult QueryBeijingTime(std::span<const NtpServer> servers, std::set<NtpServer>& out_of_use,
                           const std::atomic<bool>* stop) {
  WSADATA wsa_data;
  WSAStartup(MAKEWORD(2, 2), &wsa_data);
  SYSTEMTIME now;
  GetSystemTime(&now);
  const TimeRecord utc = RecordOf(now);

  NtpResult result;
  std::vector<std::uint8_t> reply;
  {
    // Closed before the socket library stops.
    UdpSocket socket;
    for (const NtpServer& server : servers) {
      if (Stopped(stop)) break;
      if (out_of_use.contains(server)) continue;
      const std::string address = ResolveHostAddress(server.host);
      const NtpPacket request = BuildNtpRequest(utc);
      const NtpTimestamp transmit = EncodeNtpTimestamp(utc);
      // A failed send leaves no socket, and the wait below ends at once.
      socket.SendTo(address, server.port, request);
      const sockaddr_in destination = socket.PeerAddress();
      const Reply outcome =
          AwaitReply(socket, destination, transmit, GetTickCount64() + kNtpReceiveTimeoutMs, stop,
                     reply, result.received_ms);
      if (outcome == Reply::kUsable) {
        result.answered = true;
        break;
      }
      if (outcome == Reply::kGoAway) out_of_use.insert(server);
    }
  }
  WSACleanup();

  if (result.answered) {
    result.beijing = UtcToBeijing(DecodeNtpTimestamp(ReceiveTimestampOf(reply)));
  } else {
    result.received_ms = 0;
  }
  return result;
}

struct NtpService::Shared {
  mutable std::mutex mutex;
  std::condition_variable thread_done_changed;
  bool running = false;
  bool thread_done = true;
  bool set_clock = false;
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
      NtpResult result = QueryBeijingTime(servers, out_of_use, &shared->stop);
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

bool SetPcClockFromBeijing(const TimeRecord& beijing) {
  const std::optional<TimeRecord> setting = ClockSettingFor(beijing);
  if (!setting) return false;
  SYSTEMTIME time{};
  time.wYear = setting->year;
  time.wMonth = setting->month;
  time.wDay = setting->day;
  time.wHour = setting->hour;
  time.wMinute = setting->minute;
  time.wSecond = setting->second;
  time.wMilliseconds = 0;
  return SetLocalTime(&time) != FALSE;
}

TimePageClock::TimePageClock(HWND notify, UINT message, std::vector<NtpServer> servers,
                             ClockSetter set_clock)
    : notify_(notify),
      message_(message),
      set_clock_(std::move(set_clock)),
      service_(std::move(servers)) {}

std::string TimePageClock::Tick(bool page_visible) {
  const std::uint64_t now = GetTickCount64();
  if (schedule_.Due(now, page_visible) && service_.StartQuery(notify_, message_)) {
    schedule_.QueryStarted(now);
  }
  return FormatTimeWithMillis(reading_.At(now));
}

void TimePageClock::SyncPcClock() {
  const std::uint64_t now = GetTickCount64();
  if (service_.StartQuery(notify_, message_, true)) schedule_.QueryStarted(now);
}

void TimePageClock::OnResult() {
  const std::optional<NtpResult> result = service_.TakeResult();
  if (!result) return;
  if (result->answered) {
    reading_.Answered(result->beijing, result->received_ms);
  } else {
    reading_.Failed();
  }
  if (result->set_clock && result->answered && set_clock_) set_clock_(result->beijing);
}

}  // namespace vantrel
