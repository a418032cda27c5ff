#include "timesync/ntp_client.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The fake servers are built into this test program only.
#include "tests/support/fake_ntp_server.cpp"

namespace vantrel {
namespace {

using testing_support::Answering;
using testing_support::FakeNtpServers;
using testing_support::FakeReply;
using testing_support::FakeServerScript;
using testing_support::Kissing;
using testing_support::Silent;

// Server times (UTC) and how they show in Beijing time.
const TimeRecord kFirstTime = MakeTimeRecord(2024, 1, 1, 0, 0, 0, 500);
constexpr const char* kFirstShown = "2024-1-1 8:0:0:500";
const TimeRecord kSecondTime = MakeTimeRecord(2023, 12, 31, 20, 30, 0, 250);
constexpr const char* kSecondShown = "2024-1-1 4:30:0:250";
const TimeRecord kThirdTime = MakeTimeRecord(2024, 3, 5, 6, 7, 9, 45);
constexpr const char* kFailureShown = "1970-1-1 0:0:0:0";

std::int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

FakeServerScript Replying(const TimeRecord& time, std::vector<FakeReply> replies) {
  return {time, std::move(replies)};
}

FakeReply Tampered(std::function<void(NtpPacket&)> tamper) {
  FakeReply reply;
  reply.tamper = std::move(tamper);
  return reply;
}

FakeReply Cut(std::size_t length) {
  FakeReply reply;
  reply.length = length;
  return reply;
}

FakeReply FromOtherPort() {
  FakeReply reply;
  reply.from_other_port = true;
  return reply;
}

FakeReply After(std::uint32_t delay_ms, FakeReply reply = {}) {
  reply.delay_ms = delay_ms;
  return reply;
}

NtpResult Query(const FakeNtpServers& fake, std::set<NtpServer>& out_of_use,
                const std::atomic<bool>* stop = nullptr) {
  return QueryBeijingTime(fake.Servers(), out_of_use, stop);
}

NtpResult Query(const FakeNtpServers& fake) {
  std::set<NtpServer> out_of_use;
  return Query(fake, out_of_use);
}

// Waits until the servers have been asked `counts` times each (a worker has
// got that far), for at most two seconds; false on time-out.
bool WaitForRequests(const FakeNtpServers& fake, const std::vector<int>& counts) {
  const auto start = std::chrono::steady_clock::now();
  while (fake.RequestCounts() != counts) {
    if (MillisecondsSince(start) > 2000) return false;
    Sleep(1);
  }
  return true;
}

TEST(NtpServerListTest, ProgramAsksTheBuiltInServersOnPort123) {
  const std::vector<NtpServer> servers = BuiltInServers();
  const std::vector<std::string> hosts = SplitServerList(BuiltInNtpServers);
  ASSERT_EQ(servers.size(), 11u);
  for (std::size_t i = 0; i < servers.size(); ++i) {
    EXPECT_EQ(servers[i].host, hosts[i]);
    EXPECT_EQ(servers[i].port, 123);
  }
  EXPECT_EQ(NtpServersFrom("127.0.0.1\r\n\r\n127.0.0.2", 5123),
            (std::vector<NtpServer>{{"127.0.0.1", 5123}, {"127.0.0.2", 5123}}));
}

TEST(ResolveHostAddressTest, DottedQuadsResolveToThemselves) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  EXPECT_EQ(ResolveHostAddress("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(ResolveHostAddress("127.0.0.2"), "127.0.0.2");
  WSACleanup();
}

TEST(QueryBeijingTimeTest, FirstAnswerIsTakenAndShiftedToBeijing) {
  FakeNtpServers fake({Answering(kFirstTime), Answering(kSecondTime)});
  ASSERT_TRUE(fake.Ready());
  const std::uint64_t before = GetTickCount64();
  const NtpResult result = Query(fake);
  EXPECT_TRUE(result.answered);
  EXPECT_EQ(FormatTimeWithMillis(result.beijing), kFirstShown);
  EXPECT_EQ(result.beijing.day_of_week, 0);
  EXPECT_GE(result.received_ms, before);
  EXPECT_LE(result.received_ms, GetTickCount64());
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 0}));
}

TEST(QueryBeijingTimeTest, RequestIsTheClientHeaderAndTheUtcClock) {
  FakeNtpServers fake({Answering(kFirstTime)});
  ASSERT_TRUE(fake.Ready());
  SYSTEMTIME now;
  GetSystemTime(&now);
  Query(fake);
  const auto requests = fake.Requests(0);
  ASSERT_EQ(requests.size(), 1u);
  const std::vector<std::uint8_t>& request = requests[0];
  ASSERT_EQ(request.size(), 48u);
  EXPECT_EQ(request[0], 0x1B);
  for (std::size_t i = 1; i < 40; ++i) EXPECT_EQ(request[i], 0) << "octet " << i;
  NtpTimestamp transmit;
  std::copy_n(request.begin() + 40, 8, transmit.begin());
  const TimeRecord sent = DecodeNtpTimestamp(transmit);
  const TimeRecord clock =
      MakeTimeRecord(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  EXPECT_LE(std::abs(SecondsBetween(TimeRecordToDateTime(sent), TimeRecordToDateTime(clock))), 5)
      << FormatTimeWithMillis(sent) << " vs " << FormatTimeWithMillis(clock);
}

TEST(QueryBeijingTimeTest, SilentServerIsGivenASecondThenTheNextIsAsked) {
  FakeNtpServers fake({Silent(), Answering(kSecondTime), Answering(kThirdTime)});
  ASSERT_TRUE(fake.Ready());
  const auto start = std::chrono::steady_clock::now();
  const NtpResult result = Query(fake);
  const std::int64_t took = MillisecondsSince(start);
  EXPECT_TRUE(result.answered);
  EXPECT_EQ(FormatTimeWithMillis(result.beijing), kSecondShown);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1, 0}));
  EXPECT_GE(took, 950);
  EXPECT_LT(took, 1900);
  // Every request of one query carries the same transmit time.
  ASSERT_EQ(fake.Requests(0).size(), 1u);
  ASSERT_EQ(fake.Requests(1).size(), 1u);
  EXPECT_EQ(fake.Requests(0)[0], fake.Requests(1)[0]);
}

TEST(QueryBeijingTimeTest, NoAnswerGivesTheFailureTimeAfterAskingEveryServerOnce) {
  FakeNtpServers fake({Silent(), Silent()});
  ASSERT_TRUE(fake.Ready());
  const auto start = std::chrono::steady_clock::now();
  const NtpResult result = Query(fake);
  const std::int64_t took = MillisecondsSince(start);
  EXPECT_FALSE(result.answered);
  EXPECT_EQ(result.beijing, NtpFailureTime());
  EXPECT_EQ(FormatTimeWithMillis(result.beijing), kFailureShown);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1}));
  EXPECT_GE(took, 1900);
  EXPECT_LT(took, 3000);
}

struct BadReplyCase {
  const char* name;
  FakeReply reply;
};

void PrintTo(const BadReplyCase& c, std::ostream* os) { *os << c.name; }

void SetMode(NtpPacket& p, int mode) { p[0] = static_cast<std::uint8_t>((p[0] & ~7) | mode); }
void SetVersion(NtpPacket& p, int version) {
  p[0] = static_cast<std::uint8_t>((p[0] & ~(7 << 3)) | (version << 3));
}
void SetKiss(NtpPacket& p, std::string_view code) {
  p[1] = 0;
  std::copy_n(code.begin(), 4, p.begin() + 12);
}

const BadReplyCase kBadReplies[] = {
    {"TenOctets", Cut(10)},
    {"ElevenOctets", Cut(11)},
    {"FortySevenOctets", Cut(47)},
    {"OriginNotOurTransmitTime", Tampered([](NtpPacket& p) { p[31] ^= 1; })},
    {"ClientMode", Tampered([](NtpPacket& p) { SetMode(p, 3); })},
    {"BroadcastMode", Tampered([](NtpPacket& p) { SetMode(p, 5); })},
    {"Version0", Tampered([](NtpPacket& p) { SetVersion(p, 0); })},
    {"Version5", Tampered([](NtpPacket& p) { SetVersion(p, 5); })},
    {"Stratum16", Tampered([](NtpPacket& p) { p[1] = 16; })},
    {"ClockNotSynchronised", Tampered([](NtpPacket& p) { p[0] |= 0xC0; })},
    {"ZeroReceiveTime", Tampered([](NtpPacket& p) { std::fill_n(p.begin() + 32, 8, 0); })},
    {"ZeroTransmitTime", Tampered([](NtpPacket& p) { std::fill_n(p.begin() + 40, 8, 0); })},
    {"KissInit", Tampered([](NtpPacket& p) { SetKiss(p, "INIT"); })},
    {"SentFromAnotherPort", FromOtherPort()},
};

class BadReplyTest : public testing::TestWithParam<BadReplyCase> {};

TEST_P(BadReplyTest, IsRejectedAndTheNextServerAnswers) {
  FakeNtpServers fake({Replying(kFirstTime, {GetParam().reply}), Answering(kSecondTime)});
  ASSERT_TRUE(fake.Ready());
  const NtpResult result = Query(fake);
  EXPECT_TRUE(result.answered);
  EXPECT_EQ(FormatTimeWithMillis(result.beijing), kSecondShown);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1}));
}

INSTANTIATE_TEST_SUITE_P(EveryCheck, BadReplyTest, testing::ValuesIn(kBadReplies),
                         [](const testing::TestParamInfo<BadReplyCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(QueryBeijingTimeTest, LateAnswerOfAnEarlierServerIsNotTaken) {
  {
    // The first server's answer arrives while the second is being waited for.
    FakeNtpServers fake({Answering(kFirstTime, 1150), Answering(kSecondTime, 400)});
    ASSERT_TRUE(fake.Ready());
    const NtpResult result = Query(fake);
    EXPECT_TRUE(result.answered);
    EXPECT_EQ(FormatTimeWithMillis(result.beijing), kSecondShown);
  }
  {
    FakeNtpServers fake({Answering(kFirstTime, 1150), Silent()});
    ASSERT_TRUE(fake.Ready());
    const NtpResult result = Query(fake);
    EXPECT_FALSE(result.answered);
    EXPECT_EQ(result.beijing, NtpFailureTime());
    EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1}));
  }
}

TEST(QueryBeijingTimeTest, StrayDatagramsDoNotEndTheWaitForTheRealAnswer) {
  FakeNtpServers fake({Replying(kFirstTime, {Tampered([](NtpPacket& p) { p[30] ^= 0x80; }),
                                             FromOtherPort(), Cut(10), After(300)}),
                       Answering(kSecondTime)});
  ASSERT_TRUE(fake.Ready());
  const auto start = std::chrono::steady_clock::now();
  const NtpResult result = Query(fake);
  const std::int64_t took = MillisecondsSince(start);
  EXPECT_TRUE(result.answered);
  EXPECT_EQ(FormatTimeWithMillis(result.beijing), kFirstShown);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 0}));
  EXPECT_GE(took, 280);
  EXPECT_LT(took, 900);
}

TEST(QueryBeijingTimeTest, UnusableAnswerToOurRequestMovesOnWithoutWaitingOutTheSecond) {
  FakeNtpServers fake(
      {Replying(kFirstTime, {Tampered([](NtpPacket& p) { p[1] = 16; })}), Answering(kSecondTime)});
  ASSERT_TRUE(fake.Ready());
  const auto start = std::chrono::steady_clock::now();
  const NtpResult result = Query(fake);
  EXPECT_LT(MillisecondsSince(start), 700);
  EXPECT_EQ(FormatTimeWithMillis(result.beijing), kSecondShown);
}

TEST(QueryBeijingTimeTest, KissOfDeathTakesTheServerOutOfUseOnlyForRateDenyAndRestrict) {
  const struct {
    const char* code;
    bool dropped;
  } cases[] = {{"RATE", true}, {"DENY", true}, {"RSTR", true}, {"INIT", false}, {"STEP", false}};
  for (const auto& c : cases) {
    FakeNtpServers fake({Kissing(c.code), Answering(kSecondTime)});
    ASSERT_TRUE(fake.Ready());
    std::set<NtpServer> out_of_use;
    const NtpResult first = Query(fake, out_of_use);
    EXPECT_EQ(FormatTimeWithMillis(first.beijing), kSecondShown) << c.code;
    EXPECT_EQ(out_of_use.contains(fake.Server(0)), c.dropped) << c.code;
    EXPECT_FALSE(out_of_use.contains(fake.Server(1))) << c.code;

    const NtpResult second = Query(fake, out_of_use);
    EXPECT_EQ(FormatTimeWithMillis(second.beijing), kSecondShown) << c.code;
    EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{c.dropped ? 1 : 2, 2})) << c.code;
  }
}

TEST(QueryBeijingTimeTest, KissForSomeoneElsesRequestIsNotObeyed) {
  FakeReply forged = Tampered([](NtpPacket& p) {
    SetKiss(p, "DENY");
    p[27] ^= 0x10;  // origin
  });
  FakeNtpServers fake({Replying(kFirstTime, {forged}), Answering(kSecondTime)});
  ASSERT_TRUE(fake.Ready());
  std::set<NtpServer> out_of_use;
  const NtpResult result = Query(fake, out_of_use);
  EXPECT_EQ(FormatTimeWithMillis(result.beijing), kSecondShown);
  EXPECT_TRUE(out_of_use.empty());
}

TEST(QueryBeijingTimeTest, StopEndsTheQueryWithoutAnAnswer) {
  FakeNtpServers fake({Silent(), Answering(kSecondTime)});
  ASSERT_TRUE(fake.Ready());
  std::set<NtpServer> out_of_use;
  std::atomic<bool> stop{true};
  EXPECT_FALSE(Query(fake, out_of_use, &stop).answered);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{0, 0}));

  stop = false;
  // Stopped while it waits for the silent first server.
  std::thread stopper([&stop, &fake] {
    WaitForRequests(fake, {1, 0});
    stop = true;
  });
  const auto start = std::chrono::steady_clock::now();
  const NtpResult result = Query(fake, out_of_use, &stop);
  const std::int64_t took = MillisecondsSince(start);
  stopper.join();
  EXPECT_FALSE(result.answered);
  EXPECT_EQ(result.beijing, NtpFailureTime());
  EXPECT_LT(took, 600);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 0}));
}

// A message-only window that counts the results posted to it.
class ResultWindow {
 public:
  static constexpr UINT kMessage = WM_APP + 17;

  ResultWindow() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"VantrelNtpResultWindow";
    RegisterClassW(&window_class);
    hwnd_ = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                            nullptr, window_class.hInstance, nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~ResultWindow() { DestroyWindow(hwnd_); }
  ResultWindow(const ResultWindow&) = delete;
  ResultWindow& operator=(const ResultWindow&) = delete;

  HWND Hwnd() const { return hwnd_; }
  int Received() const { return received_; }

  // Runs this thread's messages until `count` results have arrived in all or
  // `timeout_ms` has passed.
  void Pump(int count, DWORD timeout_ms) {
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    for (;;) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      const ULONGLONG now = GetTickCount64();
      if (received_ >= count || now >= deadline) return;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    }
  }

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<ResultWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == kMessage && self != nullptr) {
      ++self->received_;
      return 0;
    }
    return DefWindowProcW(hwnd, message, wp, lp);
  }

  HWND hwnd_ = nullptr;
  int received_ = 0;
};

TEST(NtpServiceTest, PostsTheResultToTheWindowWithoutBlockingTheCaller) {
  FakeNtpServers fake({Silent(), Answering(kSecondTime)});
  ASSERT_TRUE(fake.Ready());
  ResultWindow window;
  ASSERT_NE(window.Hwnd(), nullptr);
  NtpService service(fake.Servers());

  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(service.StartQuery(window.Hwnd(), ResultWindow::kMessage));
  EXPECT_LT(MillisecondsSince(start), 200);
  EXPECT_TRUE(service.Running());
  EXPECT_FALSE(service.TakeResult().has_value());

  window.Pump(1, 5000);
  ASSERT_EQ(window.Received(), 1);
  EXPECT_FALSE(service.Running());
  const std::optional<NtpResult> result = service.TakeResult();
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->answered);
  EXPECT_FALSE(result->set_clock);
  EXPECT_EQ(FormatTimeWithMillis(result->beijing), kSecondShown);
  // Handed over once.
  EXPECT_FALSE(service.TakeResult().has_value());
}

TEST(NtpServiceTest, StartDuringARunningQueryStartsNothing) {
  FakeNtpServers fake({Silent(), Answering(kSecondTime)});
  ASSERT_TRUE(fake.Ready());
  ResultWindow window;
  NtpService service(fake.Servers());

  ASSERT_TRUE(service.StartQuery(window.Hwnd(), ResultWindow::kMessage));
  ASSERT_TRUE(WaitForRequests(fake, {1, 0}));
  EXPECT_FALSE(service.StartQuery(window.Hwnd(), ResultWindow::kMessage));
  // A click meanwhile is served by the running query.
  EXPECT_FALSE(service.StartQuery(window.Hwnd(), ResultWindow::kMessage, true));
  window.Pump(1, 5000);
  window.Pump(2, 400);
  EXPECT_EQ(window.Received(), 1);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1}));
  std::optional<NtpResult> result = service.TakeResult();
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->set_clock);
  EXPECT_EQ(FormatTimeWithMillis(result->beijing), kSecondShown);

  // Once it has ended, the next query starts.
  ASSERT_TRUE(service.StartQuery(window.Hwnd(), ResultWindow::kMessage));
  window.Pump(2, 5000);
  EXPECT_EQ(window.Received(), 2);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{2, 2}));
  result = service.TakeResult();
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->set_clock);
}

TEST(NtpServiceTest, DestroyingDuringAQueryStopsItQuietly) {
  FakeNtpServers fake({Silent(), Silent(), Silent()});
  ASSERT_TRUE(fake.Ready());
  ResultWindow window;
  std::optional<NtpService> service(std::in_place, fake.Servers());
  ASSERT_TRUE(service->StartQuery(window.Hwnd(), ResultWindow::kMessage));
  ASSERT_TRUE(WaitForRequests(fake, {1, 0, 0}));
  const auto start = std::chrono::steady_clock::now();
  service.reset();
  EXPECT_LT(MillisecondsSince(start), 500);
  window.Pump(1, 1500);
  EXPECT_EQ(window.Received(), 0);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 0, 0}));
}

TEST(NtpServiceTest, KissOfDeathKeepsTheServerOutForLaterQueries) {
  FakeNtpServers fake({Kissing("RATE"), Answering(kSecondTime)});
  ASSERT_TRUE(fake.Ready());
  ResultWindow window;
  NtpService service(fake.Servers());
  EXPECT_TRUE(service.ServersOutOfUse().empty());

  ASSERT_TRUE(service.StartQuery(window.Hwnd(), ResultWindow::kMessage));
  window.Pump(1, 5000);
  ASSERT_EQ(window.Received(), 1);
  EXPECT_EQ(service.ServersOutOfUse(), std::vector<NtpServer>{fake.Server(0)});

  ASSERT_TRUE(service.StartQuery(window.Hwnd(), ResultWindow::kMessage));
  window.Pump(2, 5000);
  ASSERT_EQ(window.Received(), 2);
  const std::optional<NtpResult> result = service.TakeResult();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(FormatTimeWithMillis(result->beijing), kSecondShown);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 2}));
}

// The time of a Beijing label text in milliseconds since the start of its minute.
int MillisecondsOfMinute(const std::string& text) {
  const std::size_t last = text.rfind(':');
  const std::size_t before = text.rfind(':', last - 1);
  return std::stoi(text.substr(before + 1, last - before - 1)) * 1000 +
         std::stoi(text.substr(last + 1));
}

class TimePageClockTest : public testing::Test {
 protected:
  TimePageClock::ClockSetter Recorder() {
    return [this](const TimeRecord& time) {
      set_to_.push_back(time);
      return true;
    };
  }

  ResultWindow window_;
  std::vector<TimeRecord> set_to_;
};

TEST_F(TimePageClockTest, AsksWhenShownAndRunsTheAnswerOn) {
  FakeNtpServers fake({Answering(kSecondTime)});
  ASSERT_TRUE(fake.Ready());
  TimePageClock clock(window_.Hwnd(), ResultWindow::kMessage, fake.Servers(), Recorder());

  // Hidden: nothing is asked.
  EXPECT_EQ(clock.Tick(false), kFailureShown);
  window_.Pump(1, 300);
  EXPECT_EQ(window_.Received(), 0);
  EXPECT_EQ(fake.RequestCounts(), std::vector<int>{0});

  // Shown: asks, and shows the failure time until the answer is in.
  EXPECT_EQ(clock.Tick(true), kFailureShown);
  window_.Pump(1, 5000);
  ASSERT_EQ(window_.Received(), 1);
  clock.OnResult();
  const std::string first = clock.Tick(true);
  EXPECT_EQ(first.rfind("2024-1-1 4:30:", 0), 0u) << first;
  Sleep(300);
  const std::string later = clock.Tick(true);
  EXPECT_EQ(later.rfind("2024-1-1 4:30:", 0), 0u) << later;
  const int advanced = MillisecondsOfMinute(later) - MillisecondsOfMinute(first);
  EXPECT_GE(advanced, 280) << first << " then " << later;
  EXPECT_LT(advanced, 700) << first << " then " << later;

  // No second query while the page stays in view within the minute.
  for (int i = 0; i < 5; ++i) clock.Tick(true);
  window_.Pump(2, 300);
  EXPECT_EQ(fake.RequestCounts(), std::vector<int>{1});

  // Shown again after being hidden: asks again.
  clock.Tick(false);
  clock.Tick(true);
  window_.Pump(2, 5000);
  EXPECT_EQ(window_.Received(), 2);
  EXPECT_EQ(fake.RequestCounts(), std::vector<int>{2});
  EXPECT_TRUE(set_to_.empty());
}

TEST_F(TimePageClockTest, SyncSetsTheClockFromAnAnswerOnly) {
  struct Case {
    const char* name;
    bool answers;
  };
  const Case cases[] = {{"an answering server", true}, {"a silent server", false}};
  int results = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_to_.clear();
    FakeNtpServers fake({c.answers ? Answering(kSecondTime) : Silent()});
    ASSERT_TRUE(fake.Ready());
    TimePageClock clock(window_.Hwnd(), ResultWindow::kMessage, fake.Servers(), Recorder());
    clock.SyncPcClock();
    window_.Pump(++results, 5000);
    ASSERT_EQ(window_.Received(), results);
    clock.OnResult();
    if (c.answers) {
      ASSERT_EQ(set_to_.size(), 1u);
      EXPECT_EQ(FormatTimeWithMillis(set_to_[0]), kSecondShown);
    } else {
      EXPECT_TRUE(set_to_.empty());
      EXPECT_EQ(clock.Tick(true).rfind(kFailureShown, 0), 0u);
    }
  }
}

TEST_F(TimePageClockTest, ClickDuringATickQuerySetsTheClockFromIt) {
  FakeNtpServers fake({Silent(), Answering(kSecondTime)});
  ASSERT_TRUE(fake.Ready());
  TimePageClock clock(window_.Hwnd(), ResultWindow::kMessage, fake.Servers(), Recorder());
  clock.Tick(true);
  ASSERT_TRUE(WaitForRequests(fake, {1, 0}));
  clock.SyncPcClock();
  window_.Pump(1, 5000);
  ASSERT_EQ(window_.Received(), 1);
  clock.OnResult();
  ASSERT_EQ(set_to_.size(), 1u);
  EXPECT_EQ(FormatTimeWithMillis(set_to_[0]), kSecondShown);
  EXPECT_EQ(fake.RequestCounts(), (std::vector<int>{1, 1}));
}

TEST(SetPcClockFromBeijingTest, FailureTimeLeavesTheClockAlone) {
  EXPECT_FALSE(SetPcClockFromBeijing(NtpFailureTime()));
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_NE(now.wYear, 1970);
}

}  // namespace
}  // namespace vantrel
