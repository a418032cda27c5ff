// The control port's server on real sockets on loopback, built natively with
// AddressSanitizer and UndefinedBehaviorSanitizer, and again with
// ThreadSanitizer: requests, the feed, the feed's Origin check, the
// connection budget, changes still queued when the port closes (their replies
// dropped, late or never), port moves under load, a rundown sent in a
// body larger than the others may be, the views' reports listed by
// /api/displays while their feeds are open, and the view key. A stand-in for the
// window thread carries out the changes as the Mailbox does.

// Asio's coroutine header uses std::exchange without including <utility>.
#include <utility>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "remote/control_server.h"
#include "remote/snapshot_box.h"
#include "tests/support/iconv_text_codec.h"

#include <ifaddrs.h>
#include <netinet/in.h>

namespace vantrel::remote {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

constexpr std::int64_t kUnixEpoch = 25569LL * 86400;  // 1970-01-01 as linear seconds
// How long a step may take before the test gives up on it: a failure, never
// a verdict on speed.
constexpr auto kPatience = 30s;
constexpr char kToken[] = "0123456789abcdef0123456789abcdef";

class Utc : public ZoneConversions {
 public:
  std::int64_t ToUnix(DateTime value) const override { return ToLinearSeconds(value) - kUnixEpoch; }
  DateTime FromUnix(std::int64_t seconds) const override {
    return FromLinearSeconds(seconds + kUnixEpoch);
  }
};
const Utc kZone;

std::shared_ptr<const ClockSnapshot> SnapshotShowing(const std::string& beijing) {
  auto snapshot = std::make_shared<ClockSnapshot>();
  snapshot->beijingReadout = beijing;
  snapshot->startCaption = "start";
  snapshot->startReadout = "00:10:00";
  snapshot->endReadout = "01:10:00";
  snapshot->schedule = {"2026/12/14/20/0/0", "60", "", "60"};
  snapshot->clockShown = true;
  return snapshot;
}

// The window thread as the server sees it: changes queue as letters; the
// test lets them be carried out, or destroys them unanswered (as the Mailbox
// does at quit).
class WindowThread {
 public:
  WindowThread() : thread_([this] { Run(); }) {}
  ~WindowThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  bool Post(const Change& change, ChangeDone done) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      letters_.push_back({change, std::move(done)});
    }
    changed_.notify_all();
    return true;
  }

  // Letters are carried out as they come (true) or held (false).
  void Answer(bool on) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      answering_ = on;
    }
    changed_.notify_all();
  }

  // Waits until `count` letters are held; false when they never come.
  bool WaitHeld(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return letters_.size() >= count; });
  }

  // Waits until every letter is gone (carried out or destroyed).
  bool WaitEmpty() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return letters_.empty() && !busy_; });
  }

  // Destroys the held letters unanswered, on the window thread.
  void Drop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      dropping_ = true;
    }
    changed_.notify_all();
    WaitEmpty();
  }

  int CarriedOut() const { return carriedOut_.load(); }
  // The rundown of the last RundownSave carried out.
  std::shared_ptr<const rundown::Rundown> LastRundown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastRundown_;
  }

 private:
  struct Letter {
    Change change;
    ChangeDone done;
  };

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return ending_ || (!letters_.empty() && (answering_ || dropping_)); });
      if (ending_) {
        letters_.clear();
        return;
      }
      Letter letter = std::move(letters_.front());
      letters_.pop_front();
      const bool drop = dropping_;
      if (letters_.empty()) dropping_ = false;
      busy_ = true;
      lock.unlock();
      if (!drop) {
        ++carriedOut_;
        if (letter.change.rundown) {
          std::lock_guard<std::mutex> saved(mutex_);
          lastRundown_ = letter.change.rundown;
        }
        letter.done(ChangeReply{});
      }
      letter = {};  // the reply function dies here, on this thread
      lock.lock();
      busy_ = false;
      changed_.notify_all();
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Letter> letters_;
  bool answering_ = true;
  bool dropping_ = false;
  bool busy_ = false;
  bool ending_ = false;
  std::atomic<int> carriedOut_{0};
  std::shared_ptr<const rundown::Rundown> lastRundown_;
  std::thread thread_;
};

class Port {
 public:
  explicit Port(WindowThread& window, const SnapshotBox& snapshots,
                std::optional<BudgetLimits> limits = std::nullopt, bool lan = false,
                std::string viewKey = "")
      : server_(ServerHooks{[&snapshots] { return snapshots.Current(); },
                            [&window](const Change& change, ChangeDone done) {
                              return window.Post(change, std::move(done));
                            },
                            [] {
                              LocalStamp stamp;
                              stamp.local = {2026, 12, 14, 19, 50, 0};
                              stamp.unixMs = 1797277800000;
                              return stamp;
                            },
                            [] { return 1797277800000.5; },
                            [](std::string_view resource) -> std::optional<std::string_view> {
                              if (resource.empty()) return std::nullopt;
                              return std::string_view("<!doctype html>");
                            },
                            [] { return std::vector<std::string>{"studio-pc"}; },
                            std::make_shared<testing::IconvTextCodec>()},
                kZone) {
    if (limits) server_.SetLimits(*limits);
    std::string error;
    started_ = server_.Start({lan, 0, kToken, std::move(viewKey)}, error);
    EXPECT_TRUE(started_) << error;
  }
  std::uint16_t Number() const { return server_.Port(); }
  ControlServer& Server() { return server_; }

 private:
  ControlServer server_;
  bool started_ = false;
};

struct Reply {
  int status = 0;  // 0: no answer (the connection closed)
  std::string body;
};

Reply Get(std::uint16_t port, const std::string& target, const std::string& host = "127.0.0.1",
          net::ip::address_v4 to = net::ip::address_v4::loopback(),
          const std::string& authorization = "") {
  net::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(kPatience);
  beast::error_code ec;
  stream.connect(tcp::endpoint(to, port), ec);
  if (ec) return {};
  http::request<http::empty_body> request(http::verb::get, target, 11);
  request.set(http::field::host, host + ":" + std::to_string(port));
  if (!authorization.empty()) request.set(http::field::authorization, authorization);
  http::write(stream, request, ec);
  if (ec) return {};
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(stream, buffer, response, ec);
  if (ec) return {};
  return {static_cast<int>(response.result_int()), response.body()};
}

// A request with a body, sent as it stands (Content-Length, no other
// framing); `expect` asks for the go-ahead before the body goes.
Reply Send(std::uint16_t port, const std::string& method, const std::string& target,
           const std::string& contentType, const std::string& body, bool expect = false) {
  net::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(kPatience);
  beast::error_code ec;
  stream.connect(tcp::endpoint(net::ip::address_v4::loopback(), port), ec);
  if (ec) return {};
  std::string head = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " +
                     contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  if (expect) head += "Expect: 100-continue\r\n";
  head += "\r\n";
  net::write(stream.socket(), net::buffer(head), ec);
  if (ec) return {};
  beast::flat_buffer buffer;
  if (expect) {
    // The go-ahead, or the refusal itself.
    http::response<http::string_body> first;
    http::read(stream, buffer, first, ec);
    if (ec) return {};
    if (first.result() != http::status::continue_) {
      return {static_cast<int>(first.result_int()), first.body()};
    }
  }
  net::write(stream.socket(), net::buffer(body), ec);
  if (ec) return {};
  http::response<http::string_body> response;
  http::read(stream, buffer, response, ec);
  if (ec) return {};
  return {static_cast<int>(response.result_int()), response.body()};
}

// A rundown of `count` items as CSV, UTF-8.
std::string RundownCsv(int count) {
  std::string csv = "start,length,name,days\r\n";
  for (int i = 0; i < count; ++i) {
    const int minute = i % 1440;
    csv += std::to_string(minute / 60) + ":" + (minute % 60 < 10 ? "0" : "") +
           std::to_string(minute % 60) + ",1,programme " + std::to_string(i) + "," +
           std::to_string(i / 1440 % 7 + 1) + "\r\n";
  }
  return csv;
}

std::string Next() { return "/api/start/next-day?token=" + std::string(kToken); }

// A feed client; `origin` empty sends no Origin header, `authorization`
// empty no Authorization header.
class Feed {
 public:
  Feed(std::uint16_t port, const std::string& origin = "", const std::string& target = "/ws",
       const std::string& authorization = "")
      : ws_(io_) {
    beast::get_lowest_layer(ws_).expires_after(kPatience);
    beast::error_code ec;
    beast::get_lowest_layer(ws_).connect(tcp::endpoint(net::ip::address_v4::loopback(), port), ec);
    if (ec) return;
    ws_.set_option(websocket::stream_base::decorator(
        [origin, authorization](websocket::request_type& request) {
          if (!origin.empty()) request.set(http::field::origin, origin);
          if (!authorization.empty()) request.set(http::field::authorization, authorization);
        }));
    ws_.handshake("127.0.0.1:" + std::to_string(port), target, ec);
    open_ = !ec;
  }
  bool Open() const { return open_; }
  // The next message, or empty when the feed closed.
  std::string Read() {
    beast::flat_buffer buffer;
    beast::error_code ec;
    beast::get_lowest_layer(ws_).expires_after(kPatience);
    ws_.read(buffer, ec);
    if (ec) return {};
    return beast::buffers_to_string(buffer.data());
  }
  bool Send(const std::string& text) {
    beast::error_code ec;
    ws_.write(net::buffer(text), ec);
    return !ec;
  }

 private:
  net::io_context io_;
  websocket::stream<beast::tcp_stream> ws_;
  bool open_ = false;
};

// The status a WebSocket handshake for `target` with `origin` (none when
// empty) and `authorization` (likewise) gets.
int HandshakeStatus(std::uint16_t port, const std::string& origin,
                    const std::string& target = "/ws", const std::string& authorization = "") {
  net::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(kPatience);
  beast::error_code ec;
  stream.connect(tcp::endpoint(net::ip::address_v4::loopback(), port), ec);
  if (ec) return 0;
  http::request<http::empty_body> request(http::verb::get, target, 11);
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  if (!authorization.empty()) request.set(http::field::authorization, authorization);
  request.set(http::field::upgrade, "websocket");
  request.set(http::field::connection, "Upgrade");
  request.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  request.set(http::field::sec_websocket_version, "13");
  if (!origin.empty()) request.set(http::field::origin, origin);
  http::write(stream, request, ec);
  if (ec) return 0;
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  http::read_header(stream, buffer, parser, ec);
  if (ec) return 0;
  return static_cast<int>(parser.get().result_int());
}

// A request of which only the first line and part of the headers were sent.
class HalfSent {
 public:
  explicit HalfSent(std::uint16_t port, net::ip::address_v4 to = net::ip::address_v4::loopback())
      : socket_(io_) {
    beast::error_code ec;
    socket_.connect(tcp::endpoint(to, port), ec);
    const std::string part = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!ec) net::write(socket_, net::buffer(part), ec);
    sent_ = !ec;
  }
  bool Sent() const { return sent_; }
  // Whether the server closed it (waits for the close).
  bool Closed() {
    char byte;
    beast::error_code ec;
    socket_.read_some(net::buffer(&byte, 1), ec);
    return ec == net::error::eof || ec == net::error::connection_reset;
  }

 private:
  net::io_context io_;
  tcp::socket socket_;
  bool sent_ = false;
};

// An IPv4 address of this machine other than loopback, if it has one: a
// connection to it comes from it, as from another machine.
std::optional<net::ip::address_v4> OtherAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::optional<net::ip::address_v4> found;
  for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    const net::ip::address_v4 v4(ntohl(address->sin_addr.s_addr));
    if (!v4.is_loopback()) found = v4;
  }
  freeifaddrs(list);
  return found;
}

class ControlServerTest : public ::testing::Test {
 protected:
  ControlServerTest() { snapshots.Publish(SnapshotShowing("19:50:00")); }
  SnapshotBox snapshots;
  WindowThread window;
};

TEST_F(ControlServerTest, AnswersRequestsAndCarriesOutChanges) {
  Port port(window, snapshots);
  const std::uint16_t number = port.Number();
  ASSERT_NE(number, 0);
  struct Case {
    std::string target;
    std::string host;
    int status;
    std::string bodyHas;
  };
  const Case cases[] = {
      {"/api/state", "127.0.0.1", 200, "\"beijing\":\"19:50:00\""},
      {"/api/state", "localhost", 200, "\"start\":\"00:10:00\""},
      {"/api/state", "studio-pc", 200, "\"end\":\"01:10:00\""},
      {"/api/state", "evil.example", 403, "Host"},
      {"/api/start/next-day", "127.0.0.1", 401, "token"},
      {"/api/start/next-day?token=wrong", "127.0.0.1", 403, "wrong token"},
      {Next(), "127.0.0.1", 200, "\"beijing\":\"19:50:00\""},
      {"/api/length?minutes=x&token=" + std::string(kToken), "127.0.0.1", 400, "error"},
      {"/", "127.0.0.1", 200, "<!doctype html>"},
      {"/nowhere", "127.0.0.1", 404, "no such route"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host + " " + c.target);
    const Reply reply = Get(number, c.target, c.host);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_NE(reply.body.find(c.bodyHas), std::string::npos) << reply.body;
  }
  EXPECT_EQ(window.CarriedOut(), 1);
}

TEST_F(ControlServerTest, FeedPushesStatesAndAnswersProbes) {
  Port port(window, snapshots);
  Feed feed(port.Number());
  ASSERT_TRUE(feed.Open());
  EXPECT_NE(feed.Read().find("\"beijing\":\"19:50:00\""), std::string::npos);
  snapshots.Publish(SnapshotShowing("19:50:01"));
  port.Server().Notify();
  EXPECT_NE(feed.Read().find("\"beijing\":\"19:50:01\""), std::string::npos);
  ASSERT_TRUE(feed.Send(R"({"type": "probe", "client_send": 42})"));
  const std::string probe = feed.Read();
  EXPECT_NE(probe.find("\"type\":\"probe\""), std::string::npos) << probe;
  EXPECT_NE(probe.find("\"client_send\":42"), std::string::npos) << probe;
  ASSERT_TRUE(feed.Send("nonsense"));
  EXPECT_NE(feed.Read().find("\"type\":\"error\""), std::string::npos);
}

TEST_F(ControlServerTest, FeedHandshakeRefusesPagesOfOtherOrigins) {
  Port port(window, snapshots);
  const std::string own = std::to_string(port.Number());
  const std::string other = std::to_string(port.Number() == 65535 ? 1 : port.Number() + 1);
  const std::pair<std::string, int> cases[] = {
      {"", 101},
      {"http://127.0.0.1:" + own, 101},
      {"http://LOCALHOST:" + own, 101},
      {"http://studio-pc:" + own, 101},
      {"http://127.0.0.1:" + other, 403},
      {"http://evil.example:" + own, 403},
      {"https://127.0.0.1:" + own, 403},
      {"null", 403},
  };
  for (const auto& [origin, status] : cases) {
    SCOPED_TRACE(origin);
    EXPECT_EQ(HandshakeStatus(port.Number(), origin), status);
    Feed feed(port.Number(), origin);
    EXPECT_EQ(feed.Open(), status == 101);
  }
}

// The operator's change with the token and a view from loopback still get
// through with the feeds full and every place held by half-sent requests.
TEST_F(ControlServerTest, CrowdedPortStillTakesTheTokenChangeAndTheView) {
  Port port(window, snapshots);
  const BudgetLimits limits;
  std::vector<std::unique_ptr<Feed>> feeds;
  for (int i = 0; i < limits.feeds; ++i) {
    feeds.push_back(std::make_unique<Feed>(port.Number()));
    ASSERT_TRUE(feeds.back()->Open()) << i;
    ASSERT_FALSE(feeds.back()->Read().empty());
  }
  // More half-sent requests than places and reserve together.
  std::vector<std::unique_ptr<HalfSent>> crowd;
  for (int i = 0; i < limits.places + limits.reserve + 8; ++i) {
    crowd.push_back(std::make_unique<HalfSent>(port.Number()));
    ASSERT_TRUE(crowd.back()->Sent()) << i;
  }
  const Reply reply = Get(port.Number(), Next());
  EXPECT_EQ(reply.status, 200) << reply.body;
  Feed view(port.Number(), "http://127.0.0.1:" + std::to_string(port.Number()));
  ASSERT_TRUE(view.Open());
  EXPECT_NE(view.Read().find("\"type\":\"state\""), std::string::npos);
  // Room was made by closing the oldest half-sent requests and the feed heard
  // from least recently: the first of each.
  EXPECT_TRUE(crowd.front()->Closed());
  EXPECT_TRUE(feeds.front()->Read().empty());
}

// From another address: a cap on its connections, and the kept-back places
// serve it only a change with the token.
TEST_F(ControlServerTest, AnotherMachineIsCappedAndKeptOutOfTheReserve) {
  const std::optional<net::ip::address_v4> other = OtherAddress();
  if (!other) GTEST_SKIP() << "this machine has no address but loopback";
  const std::string host = other->to_string();
  // Places, reserve (room for each request below, however late the server
  // lets go of the one before), feeds, per address.
  const BudgetLimits limits{3, 4, 2, 3};
  {
    // The cap: the fourth connection from there is closed before anything is read.
    Port port(window, snapshots, limits, true);
    std::vector<std::unique_ptr<HalfSent>> fromThere;
    for (int i = 0; i < limits.perAddress; ++i) {
      fromThere.push_back(std::make_unique<HalfSent>(port.Number(), *other));
    }
    HalfSent over(port.Number(), *other);
    EXPECT_TRUE(over.Closed());
    EXPECT_EQ(Get(port.Number(), "/api/state").status, 200);  // loopback is not capped
  }
  // The places held from loopback: the reserve serves another machine only
  // the operator's change, and loopback anything.
  Port port(window, snapshots, limits, true);
  std::vector<std::unique_ptr<HalfSent>> held;
  for (int i = 0; i < limits.places; ++i) held.push_back(std::make_unique<HalfSent>(port.Number()));
  const Reply busy = Get(port.Number(), "/api/state", host, *other);
  EXPECT_EQ(busy.status, 503) << busy.body;
  EXPECT_EQ(Get(port.Number(), "/api/start/next-day?token=wrong", host, *other).status, 503);
  EXPECT_EQ(Get(port.Number(), Next(), host, *other).status, 200);
  EXPECT_EQ(Get(port.Number(), "/api/state").status, 200);
}

// Changes handed to the window thread while the port closes: their replies
// are dropped whether they come after the server is gone, never, or while it
// stops. Under the sanitizers a reply that touched the stopped server would
// be a finding.
TEST_F(ControlServerTest, ChangesQueuedWhileThePortClosesTouchNothingOfIt) {
  constexpr int kLoops = 50;
  constexpr int kChanges = 3;
  for (int loop = 0; loop < kLoops; ++loop) {
    SCOPED_TRACE(loop);
    window.Answer(false);
    auto port = std::make_unique<Port>(window, snapshots);
    const std::uint16_t number = port->Number();
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    for (int i = 0; i < kChanges; ++i) {
      clients.emplace_back([number, &answered] {
        if (Get(number, Next()).status == 200) ++answered;
      });
    }
    ASSERT_TRUE(window.WaitHeld(kChanges));
    switch (loop % 3) {
      case 0:  // Alt+Q: the port stops, then the mailbox goes with its letters
        port.reset();
        window.Drop();
        break;
      case 1:  // the replies come after the server is gone
        port.reset();
        window.Answer(true);
        break;
      case 2:  // the replies come while the server stops
        window.Answer(true);
        port.reset();
        break;
    }
    for (std::thread& client : clients) client.join();
    ASSERT_TRUE(window.WaitEmpty());
    if (loop % 3 != 2) {
      EXPECT_EQ(answered.load(), 0);
    }
  }
}

// The port moved again and again while clients read, change and follow the
// feed: every new port answers, and nothing is touched after its server goes.
TEST_F(ControlServerTest, PortMovesUnderLoad) {
  constexpr int kMoves = 10;
  std::atomic<std::uint16_t> current{0};
  std::atomic<bool> done{false};
  std::atomic<int> served{0};
  auto port = std::make_unique<Port>(window, snapshots);
  current = port->Number();
  std::vector<std::thread> load;
  for (int i = 0; i < 4; ++i) {
    load.emplace_back([&, i] {
      while (!done) {
        const std::uint16_t number = current;
        if (Get(number, i % 2 ? Next() : "/api/state").status == 200) ++served;
      }
    });
  }
  for (int i = 0; i < 2; ++i) {
    load.emplace_back([&] {
      while (!done) {
        Feed feed(current);
        if (!feed.Open()) continue;
        while (!feed.Read().empty() && feed.Send(R"({"type": "probe", "client_send": 1})")) {
          ++served;
          if (done) break;
        }
      }
    });
  }
  for (int move = 0; move < kMoves; ++move) {
    SCOPED_TRACE(move);
    auto next = std::make_unique<Port>(window, snapshots);
    ASSERT_NE(next->Number(), 0);
    current = next->Number();
    port = std::move(next);  // the old server stops with changes of it under way
    EXPECT_EQ(Get(port->Number(), "/api/state").status, 200);
  }
  done = true;
  port.reset();
  for (std::thread& thread : load) thread.join();
  EXPECT_GT(served.load(), 0);
  ASSERT_TRUE(window.WaitEmpty());
}

}  // namespace
}  // namespace vantrel::remote

namespace vantrel::remote {
namespace {

TEST_F(ControlServerTest, RundownsComeInLargerBodiesWithTheTokenOnly) {
  Port port(window, snapshots);
  const std::uint16_t number = port.Number();
  ASSERT_NE(number, 0);
  const std::string withToken = "/api/rundown?token=" + std::string(kToken);
  const std::string week = RundownCsv(3500);
  ASSERT_GT(week.size(), kBodyLimit);
  ASSERT_LT(week.size(), kRundownBodyLimit);

  // Read without the token: no rundown yet.
  const Reply none = Get(number, "/api/rundown");
  EXPECT_EQ(none.status, 200);
  EXPECT_NE(none.body.find("\"items\":[]"), std::string::npos) << none.body;

  // Saved whole, as the window thread receives it, and answered with its items.
  for (const bool expect : {false, true}) {
    SCOPED_TRACE(expect ? "with Expect: 100-continue" : "at once");
    const int before = window.CarriedOut();
    const Reply saved = Send(number, expect ? "POST" : "PUT", withToken, "text/csv", week, expect);
    EXPECT_EQ(saved.status, 200) << saved.body.substr(0, 200);
    EXPECT_NE(saved.body.find("programme 3499"), std::string::npos);
    EXPECT_EQ(window.CarriedOut(), before + 1);
    const auto received = window.LastRundown();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->items.size(), 3500u);
  }

  // Refused before the window thread: a bad line, no token, a wrong one,
  // too large, another type.
  const int before = window.CarriedOut();
  const std::string badLine = "start,length,name,days\r\n12:00,30,a,\r\n12:99,30,b,\r\n";
  struct Case {
    const char* what;
    std::string target;
    std::string type;
    std::string body;
    bool expect;
    int status;
    std::string bodyHas;
  };
  const Case cases[] = {
      {"a bad line", withToken, "text/csv", badLine, false, 400, "\"line\":3"},
      {"a bad JSON item", withToken, "application/json",
       R"({"items": [{"start": "12:00", "length": 0}]})", false, 400, "\"line\":2"},
      {"no token", "/api/rundown", "text/csv", badLine, false, 401, "token"},
      {"a wrong token", "/api/rundown?token=wrong", "text/csv", badLine, false, 403, "wrong"},
      {"a large body without the token", "/api/rundown", "text/csv", week, false, 413, "8 KiB"},
      {"a large body with a wrong token", "/api/rundown?token=wrong", "text/csv", week, true, 413,
       "8 KiB"},
      {"too large for a rundown", withToken, "text/csv", week + std::string(kRundownBodyLimit, ' '),
       true, 413, "512 KiB"},
      {"another type", withToken, "application/xml", "<rundown/>", false, 415, "csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply reply = Send(number, "PUT", c.target, c.type, c.body, c.expect);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_NE(reply.body.find(c.bodyHas), std::string::npos) << reply.body;
  }
  EXPECT_EQ(window.CarriedOut(), before);
}

}  // namespace
}  // namespace vantrel::remote

namespace vantrel::remote {
namespace {

// A view's report as the browser view sends it.
std::string ReportOf(double offsetMs, const std::string& page = "/") {
  return R"({"type": "report", "page": ")" + page + R"(", "offset_ms": )" +
         std::to_string(offsetMs) +
         R"(, "round_trip_ms": 1.5, "flip_late_median_ms": 2, "flip_late_max_ms": 7, "flips": 20})";
}

// The displays /api/displays lists, once `ready` holds of them; the last
// listing when it never does within the patience.
nlohmann::json DisplaysWhen(std::uint16_t port, const std::function<bool(const nlohmann::json&)>& ready,
                            const std::string& target = "/api/displays") {
  nlohmann::json listing;
  const auto until = std::chrono::steady_clock::now() + kPatience;
  do {
    const Reply reply = Get(port, target);
    if (reply.status == 200) {
      listing = nlohmann::json::parse(reply.body, nullptr, false);
      if (!listing.is_discarded() && ready(listing)) return listing;
    }
    std::this_thread::sleep_for(5ms);
  } while (std::chrono::steady_clock::now() < until);
  return listing;
}

std::size_t Listed(const nlohmann::json& listing) {
  return listing.is_object() && listing.contains("displays") ? listing["displays"].size() : 0;
}

TEST_F(ControlServerTest, ViewsReportAndAreListedWhileTheirFeedsAreOpen) {
  Port port(window, snapshots);
  const std::uint16_t number = port.Number();
  auto first = std::make_unique<Feed>(number);
  auto second = std::make_unique<Feed>(number);
  Feed silent(number);  // a feed client that never reports (a control surface)
  ASSERT_TRUE(first->Open() && second->Open() && silent.Open());
  EXPECT_EQ(Listed(DisplaysWhen(number, [](const nlohmann::json& l) { return l["feeds"] == 3; })),
            0u);

  ASSERT_TRUE(first->Send(ReportOf(-3000.25)));
  ASSERT_TRUE(second->Send(ReportOf(0.5, "/clock")));
  const nlohmann::json both =
      DisplaysWhen(number, [](const nlohmann::json& l) { return Listed(l) == 2; });
  ASSERT_EQ(Listed(both), 2u) << both.dump();
  EXPECT_EQ(both["feeds"], 3);
  std::vector<double> offsets;
  for (const nlohmann::json& display : both["displays"]) {
    EXPECT_EQ(display["address"], "127.0.0.1");
    EXPECT_NE(display["port"], 0);
    EXPECT_EQ(display["round_trip_ms"], 1.5);
    EXPECT_EQ(display["flip_late_median_ms"], 2);
    EXPECT_EQ(display["flip_late_max_ms"], 7);
    EXPECT_EQ(display["flips"], 20);
    EXPECT_EQ(display["report_unix_ms"], 1797277800001);
    offsets.push_back(display["offset_ms"].get<double>());
  }
  std::sort(offsets.begin(), offsets.end());
  EXPECT_EQ(offsets, (std::vector<double>{-3000.25, 0.5}));

  // A new report replaces the last; one that cannot be taken is answered
  // with an error and leaves the last in place.
  ASSERT_TRUE(first->Send(ReportOf(-2999)));
  ASSERT_TRUE(first->Send(ReportOf(1, "/elsewhere")));
  std::string answer;
  for (int i = 0; i < 4 && answer.find("\"type\":\"error\"") == std::string::npos; ++i) {
    answer = first->Read();  // states may come first
  }
  EXPECT_NE(answer.find("page"), std::string::npos) << answer;
  const nlohmann::json replaced = DisplaysWhen(number, [](const nlohmann::json& l) {
    for (const nlohmann::json& d : l["displays"]) {
      if (d["offset_ms"] == -2999) return Listed(l) == 2;
    }
    return false;
  });
  ASSERT_EQ(Listed(replaced), 2u) << replaced.dump();

  // A feed that closes takes its display with it.
  second.reset();
  const nlohmann::json one = DisplaysWhen(
      number, [](const nlohmann::json& l) { return Listed(l) == 1 && l["feeds"] == 2; });
  ASSERT_EQ(Listed(one), 1u) << one.dump();
  EXPECT_EQ(one["displays"][0]["offset_ms"], -2999);
  first.reset();
  EXPECT_EQ(Listed(DisplaysWhen(number, [](const nlohmann::json& l) { return l["feeds"] == 1; })),
            0u);
}

// However many views come, the list holds one row per open feed, and no
// more than the feeds the port keeps.
TEST_F(ControlServerTest, TheListIsBoundedByTheFeeds) {
  Port port(window, snapshots);
  const std::uint16_t number = port.Number();
  const int limit = BudgetLimits{}.feeds;
  std::vector<std::unique_ptr<Feed>> feeds;
  for (int i = 0; i < limit + 6; ++i) {
    feeds.push_back(std::make_unique<Feed>(number));
    ASSERT_TRUE(feeds.back()->Open()) << i;
    ASSERT_TRUE(feeds.back()->Send(ReportOf(i)));
  }
  const nlohmann::json full = DisplaysWhen(number, [limit](const nlohmann::json& l) {
    return Listed(l) == static_cast<std::size_t>(limit) && l["feeds"] == limit;
  });
  ASSERT_EQ(Listed(full), static_cast<std::size_t>(limit)) << full["feeds"];
  // The newest are listed: the feeds heard from least recently made room.
  std::vector<double> offsets;
  for (const nlohmann::json& d : full["displays"]) offsets.push_back(d["offset_ms"].get<double>());
  EXPECT_EQ(*std::max_element(offsets.begin(), offsets.end()), limit + 5);
  // A report over the feed's message limit closes that feed.
  const std::string large = ReportOf(1).insert(1, R"("pad": ")" + std::string(kFeedMessageLimit, 'x') + R"(", )");
  ASSERT_TRUE(feeds.back()->Send(large));
  // What came before (its first state), then the close: never an answer.
  for (std::string message = feeds.back()->Read(); !message.empty();
       message = feeds.back()->Read()) {
    EXPECT_EQ(message.find("\"type\":\"error\""), std::string::npos) << message;
  }
  const nlohmann::json after = DisplaysWhen(number, [limit](const nlohmann::json& l) {
    return l["feeds"] == limit - 1;
  });
  EXPECT_EQ(Listed(after), static_cast<std::size_t>(limit - 1));
}

constexpr char kViewKey[] = "v1ewkey";

// With a view key, reading needs the key or the token: 401 without either,
// 403 with a wrong one; the view's script, style and face stay open; a
// change needs the token, never the key.
TEST_F(ControlServerTest, TheViewKeyGuardsReadingOnRealSockets) {
  Port port(window, snapshots, std::nullopt, false, kViewKey);
  const std::uint16_t number = port.Number();
  const std::string key = std::string("key=") + kViewKey;
  const std::string token = std::string("token=") + kToken;
  const std::string bearer = std::string("Bearer ") + kToken;
  struct Case {
    std::string target;
    std::string authorization;
    int status;
  };
  std::vector<Case> cases;
  for (const char* path : {"/api/state", "/api/rundown", "/api/displays", "/", "/clock",
                           "/displays"}) {
    const std::string p = path;
    cases.push_back({p, "", 401});
    cases.push_back({p + "?key=wrong", "", 403});
    cases.push_back({p + "?token=wrong", "", 403});
    cases.push_back({p + "?" + key, "", 200});
    cases.push_back({p + "?" + token, "", 200});
    cases.push_back({p, bearer, 200});
    cases.push_back({p + "?key=wrong", bearer, 200});
    cases.push_back({p + "?" + key, "Bearer wrong", 200});
  }
  for (const char* path : {"/view.js", "/view.css", "/face.ttf", "/displays.js", "/displays.css"}) {
    cases.push_back({path, "", 200});
  }
  const int before = window.CarriedOut();
  cases.push_back({"/api/clock/show?" + key, "", 401});
  cases.push_back({"/api/clock/show?" + key + "&token=wrong", "", 403});
  cases.push_back({"/api/clock/show?token=" + std::string(kViewKey), "", 403});
  cases.push_back({"/api/clock/show?" + key, bearer, 200});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " [" + c.authorization + "]");
    const Reply reply =
        Get(number, c.target, "127.0.0.1", net::ip::address_v4::loopback(), c.authorization);
    EXPECT_EQ(reply.status, c.status) << reply.body;
  }
  EXPECT_EQ(window.CarriedOut(), before + 1);

  // The feed: its handshake likewise.
  const std::pair<std::string, std::string> refused[] = {{"/ws", ""}, {"/ws?key=wrong", ""}};
  EXPECT_EQ(HandshakeStatus(number, "", "/ws"), 401);
  EXPECT_EQ(HandshakeStatus(number, "", "/ws?key=wrong"), 403);
  EXPECT_EQ(HandshakeStatus(number, "", "/ws?" + key), 101);
  EXPECT_EQ(HandshakeStatus(number, "", "/ws", bearer), 101);
  for (const auto& [target, authorization] : refused) {
    EXPECT_FALSE(Feed(number, "", target, authorization).Open()) << target;
  }
  Feed keyed(number, "", "/ws?" + key);
  ASSERT_TRUE(keyed.Open());
  EXPECT_NE(keyed.Read().find("\"beijing\":\"19:50:00\""), std::string::npos);
  Feed withToken(number, "", "/ws", bearer);
  EXPECT_TRUE(withToken.Open());

  // A new key takes over where the port listens; an empty one opens reading.
  port.Server().SetViewKey("another");
  const auto statusBecomes = [number](const std::string& target, int status) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
      if (Get(number, target).status == status) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  };
  EXPECT_TRUE(statusBecomes("/api/state?key=another", 200));
  EXPECT_EQ(Get(number, "/api/state?" + key).status, 403);
  EXPECT_EQ(HandshakeStatus(number, "", "/ws?key=another"), 101);
  port.Server().SetViewKey("");
  EXPECT_TRUE(statusBecomes("/api/state", 200));
  EXPECT_EQ(HandshakeStatus(number, "", "/ws"), 101);
}

}  // namespace
}  // namespace vantrel::remote
