// The event sender on real sockets on loopback, built natively with
// AddressSanitizer and UndefinedBehaviorSanitizer, and again with
// ThreadSanitizer: an OSC receiver and an HTTP server get every event once
// with its figures, while a URL that never answers and one that refuses hold
// up nobody; failures are counted and named; full queues drop the oldest.

// Asio's coroutine header uses std::exchange without including <utility>.
#include <utility>

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "osc/event_sender.h"
#include "tests/sanitize/wait_for.h"

namespace vantrel::osc {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using udp = net::ip::udp;
using namespace std::chrono_literals;

using sanitize::WaitFor;

EventFigures Figures(EventKind kind, int index) {
  EventFigures figures;
  figures.event = {kind, kind == EventKind::Warning ? EventRow::End : EventRow::None};
  figures.at = "2026-12-15T20:00:0" + std::to_string(index);
  figures.start = "2026-12-15T20:00:00";
  figures.end = "2026-12-15T21:00:00";
  figures.length = 3600;
  figures.remaining = 3600 - index;
  figures.elapsed = index;
  figures.name = "news " + std::to_string(index);
  return figures;
}

// An OSC receiver: every datagram that arrives, decoded.
class OscReceiver {
 public:
  OscReceiver() : socket_(io_, udp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
    socket_.non_blocking(true);
    thread_ = std::thread([this] { Run(); });
  }
  ~OscReceiver() {
    stop_ = true;
    thread_.join();
  }
  std::uint16_t Port() const { return socket_.local_endpoint().port(); }
  std::vector<Message> Messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

 private:
  void Run() {
    std::vector<std::uint8_t> buffer(65536);
    while (!stop_) {
      boost::system::error_code error;
      const std::size_t size = socket_.receive(net::buffer(buffer), 0, error);
      if (error) {
        std::this_thread::sleep_for(2ms);
        continue;
      }
      const DecodedPacket packet = DecodePacket(std::span(buffer.data(), size));
      std::lock_guard<std::mutex> lock(mutex_);
      if (!packet.ok) {
        messages_.push_back({"/undecodable", {}});
        continue;
      }
      for (const Message& message : packet.messages) messages_.push_back(message);
    }
  }

  net::io_context io_;
  udp::socket socket_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Message> messages_;
  std::thread thread_;
};

// An HTTP server answering every request with `status`; keeps the request targets.
class HttpServer {
 public:
  explicit HttpServer(int status = 200)
      : status_(status), acceptor_(io_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
    acceptor_.non_blocking(true);
    thread_ = std::thread([this] { Run(); });
  }
  ~HttpServer() {
    stop_ = true;
    thread_.join();
  }
  std::uint16_t Port() const { return acceptor_.local_endpoint().port(); }
  std::vector<std::string> Targets() {
    std::lock_guard<std::mutex> lock(mutex_);
    return targets_;
  }

 private:
  void Run() {
    while (!stop_) {
      boost::system::error_code error;
      tcp::socket socket(io_);
      acceptor_.accept(socket, error);
      if (error) {
        std::this_thread::sleep_for(2ms);
        continue;
      }
      socket.non_blocking(false);
      std::string request;
      char chunk[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const std::size_t size = socket.read_some(net::buffer(chunk), error);
        if (error) break;
        request.append(chunk, size);
      }
      if (error) continue;
      // "GET /target HTTP/1.1"
      const std::size_t first = request.find(' ');
      const std::size_t second = request.find(' ', first + 1);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        targets_.push_back(request.substr(first + 1, second - first - 1));
      }
      const std::string answer = "HTTP/1.1 " + std::to_string(status_) +
                                 " X\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
      net::write(socket, net::buffer(answer), error);
    }
  }

  int status_;
  net::io_context io_;
  tcp::acceptor acceptor_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> targets_;
  std::thread thread_;
};

// A port that listens and never accepts: connections complete in the
// system's backlog, and no answer ever comes.
class SilentListener {
 public:
  SilentListener() : acceptor_(io_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {}
  std::uint16_t Port() const { return acceptor_.local_endpoint().port(); }

 private:
  net::io_context io_;
  tcp::acceptor acceptor_;
};

// A port nothing listens on: connections are refused.
std::uint16_t ClosedPort() {
  net::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

HttpTarget Url(std::uint16_t port, const std::string& pathAndQuery) {
  std::optional<HttpTarget> target =
      ParseHttpTarget("http://127.0.0.1:" + std::to_string(port) + pathAndQuery);
  EXPECT_TRUE(target.has_value());
  return target.value_or(HttpTarget{});
}

const EventKind kKinds[] = {EventKind::StartMoved, EventKind::Start, EventKind::Warning,
                            EventKind::End, EventKind::Overtime};

TEST(EventSender, EveryEventOnceWithItsFiguresWhileOthersHang) {
  OscReceiver osc;
  HttpServer http;
  SilentListener silent;
  const std::uint16_t closed = ClosedPort();
  EventTargetLists targets;
  targets.osc = {{"127.0.0.1", osc.Port()}};
  // The silent and the refusing URL come first: the good one must not wait
  // behind them. Their deadline is far beyond the patience of this test.
  targets.http = {Url(silent.Port(), "/silent"), Url(closed, "/refused"),
                  Url(http.Port(), "/hook?e={event}&r={row}&s={start}&left={remaining}&n={name}")};
  EventSender sender(targets, {std::chrono::milliseconds(120000), 64});
  for (int i = 0; i < 5; ++i) sender.Send(Figures(kKinds[i], i));

  ASSERT_TRUE(WaitFor([&] { return osc.Messages().size() >= 5; }));
  ASSERT_TRUE(WaitFor([&] { return http.Targets().size() >= 5; }));
  ASSERT_TRUE(WaitFor([&] { return sender.Failures() >= 5; }));

  const std::vector<Message> messages = osc.Messages();
  ASSERT_EQ(messages.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const EventFigures figures = Figures(kKinds[i], i);
    EXPECT_EQ(messages[i], EventMessage(figures)) << i;
    EXPECT_EQ(messages[i].address, "/vantrel/event/" + std::string(EventKindName(kKinds[i])));
  }
  const std::vector<std::string> requests = http.Targets();
  const std::vector<std::string> expected = {
      "/hook?e=start_moved&r=&s=2026-12-15T20%3A00%3A00&left=3600&n=news%200",
      "/hook?e=start&r=&s=2026-12-15T20%3A00%3A00&left=3599&n=news%201",
      "/hook?e=warning&r=end&s=2026-12-15T20%3A00%3A00&left=3598&n=news%202",
      "/hook?e=end&r=&s=2026-12-15T20%3A00%3A00&left=3597&n=news%203",
      "/hook?e=overtime&r=&s=2026-12-15T20%3A00%3A00&left=3596&n=news%204"};
  EXPECT_EQ(requests, expected);
  // Each refused connection is one failure, named; the silent URL has none yet.
  EXPECT_EQ(sender.Failures(), 5u);
  const std::string failure = sender.LastFailure();
  EXPECT_NE(failure.find("事件发送失败："), std::string::npos) << failure;
  EXPECT_NE(failure.find("/refused"), std::string::npos) << failure;
  EXPECT_NE(failure.find("连接被拒绝"), std::string::npos) << failure;
  EXPECT_EQ(sender.Dropped(), 0u);
  // 5 datagrams and 5 answered requests: the server has the last request
  // before the sender has read its answer, so the count is waited for.
  EXPECT_TRUE(WaitFor([&] { return sender.Delivered() >= 10; }));
  EXPECT_EQ(sender.Delivered(), 10u);
  // The sender ends at once with the silent request still under way.
}

TEST(EventSender, NoAnswerInTimeAndErrorStatusAreFailures) {
  SilentListener silent;
  HttpServer broken(500);
  EventTargetLists targets;
  targets.http = {Url(silent.Port(), "/"), Url(broken.Port(), "/x")};
  EventSender sender(targets, {std::chrono::milliseconds(200), 64});
  sender.Send(Figures(EventKind::Start, 1));
  ASSERT_TRUE(WaitFor([&] { return sender.Failures() >= 2; }));
  ASSERT_TRUE(WaitFor([&] { return broken.Targets().size() == 1; }));
  EXPECT_EQ(sender.Delivered(), 0u);
  // Both reasons are reported; which came last depends on timing, so send
  // again to the broken one alone.
  EventTargetLists brokenOnly;
  brokenOnly.http = {Url(broken.Port(), "/x")};
  EventSender second(brokenOnly, {std::chrono::milliseconds(5000), 64});
  second.Send(Figures(EventKind::End, 2));
  ASSERT_TRUE(WaitFor([&] { return second.Failures() == 1; }));
  EXPECT_NE(second.LastFailure().find("应答 HTTP 500"), std::string::npos);
  EventTargetLists silentOnly;
  silentOnly.http = {Url(silent.Port(), "/")};
  EventSender third(silentOnly, {std::chrono::milliseconds(200), 64});
  third.Send(Figures(EventKind::End, 3));
  ASSERT_TRUE(WaitFor([&] { return third.Failures() == 1; }));
  EXPECT_NE(third.LastFailure().find("没有及时应答"), std::string::npos) << third.LastFailure();
}

TEST(EventSender, AFullQueueDropsTheOldestAndCountsThem) {
  SilentListener silent;
  HttpServer http;
  EventTargetLists targets;
  targets.http = {Url(silent.Port(), "/"), Url(http.Port(), "/?e={at}")};
  EventSender sender(targets, {std::chrono::milliseconds(120000), 4});
  for (int i = 0; i < 10; ++i) sender.Send(Figures(EventKind::Start, i));
  // The silent URL holds one request and queues four: five of the ten are
  // dropped there (more, if the hand-over queue overflowed first).
  ASSERT_TRUE(WaitFor([&] { return sender.Dropped() >= 5; }));
  // The good URL got the newest events, in order, the last one among them.
  ASSERT_TRUE(WaitFor([&] {
    const auto targets = http.Targets();
    return !targets.empty() && targets.back() == "/?e=2026-12-15T20%3A00%3A09";
  }));
  const std::vector<std::string> received = http.Targets();
  EXPECT_LE(received.size(), 10u);
  EXPECT_GE(received.size(), 4u);
}

TEST(EventSender, ManySendersFromManyThreads) {
  OscReceiver osc;
  EventTargetLists targets;
  targets.osc = {{"127.0.0.1", osc.Port()}, {"localhost", osc.Port()}};
  EventSender sender(targets, {std::chrono::milliseconds(2000), 1000});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&sender] {
      for (int i = 0; i < 50; ++i) sender.Send(Figures(EventKind::Blink, i % 10));
    });
  }
  for (std::thread& thread : threads) thread.join();
  // 200 events to two targets: loopback UDP may drop under load, so wait for
  // the sender's own count.
  ASSERT_TRUE(WaitFor([&] { return sender.Delivered() + sender.Failures() == 400; }));
  EXPECT_EQ(sender.Dropped(), 0u);
  EXPECT_FALSE(osc.Messages().empty());
}

}  // namespace
}  // namespace vantrel::osc
