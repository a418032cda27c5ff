// The control port's server, on Boost.Beast and Asio. Everything here runs on
// the server's own thread except Start, Stop, SetToken, Notify and the
// replies' relay.

// Asio's coroutine header uses std::exchange without including <utility>.
#include <utility>

#include "remote/control_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "remote/displays.h"
#include "remote/view_assets.h"

namespace vantrel::remote {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

std::string_view View(beast::string_view text) { return {text.data(), text.size()}; }
beast::string_view Beast(std::string_view text) { return {text.data(), text.size()}; }

// Carries the replies of changes from the window thread to the server. The
// window thread holds it together with a number that names the change, and
// nothing else of the server; Stop disconnects it, after which a reply is
// dropped where it arrives.
class ReplyRelay {
 public:
  using Deliver = std::function<void(std::uint64_t ticket, ChangeReply reply)>;

  explicit ReplyRelay(Deliver deliver) : deliver_(std::move(deliver)) {}

  // Any thread. Holds the lock only for handing the reply to the server's
  // queue, which never waits for the server.
  void Pass(std::uint64_t ticket, ChangeReply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (deliver_) deliver_(ticket, std::move(reply));
  }

  // Once it returns, no reply reaches the server any more.
  void Disconnect() {
    Deliver gone;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      gone.swap(deliver_);
    }
  }

 private:
  std::mutex mutex_;
  Deliver deliver_;
};

// A connection the budget may have closed for a newcomer.
class Connection {
 public:
  virtual ~Connection() = default;
  // Closes the connection soon, on its own strand.
  virtual void Cut() = 0;
};

bool IsLoopback(const net::ip::address& address) {
  if (address.is_loopback()) return true;
  return address.is_v6() && address.to_v6().is_v4_mapped() &&
         net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()).is_loopback();
}

}  // namespace

class FeedSession;

struct ControlServer::Impl {
  Impl(ServerHooks hooks, const ZoneConversions& zones)
      : snapshot(std::move(hooks.snapshot)),
        send(std::move(hooks.send)),
        stamp(std::move(hooks.stamp)),
        unixMs(std::move(hooks.unixMs)),
        viewBytes(std::move(hooks.viewBytes)),
        hostNames(std::move(hooks.hostNames)),
        codec(std::move(hooks.codec)),
        zones(zones),
        relay(std::make_shared<ReplyRelay>([this](std::uint64_t ticket, ChangeReply reply) {
          net::post(io, [this, ticket, reply = std::move(reply)]() mutable {
            OnReply(ticket, std::move(reply));
          });
        })) {}
  // Before the context goes: no reply may be posted into it afterwards.
  ~Impl() { relay->Disconnect(); }

  void Accept();
  // On the server's thread: pushes the latest snapshot to the feed when it
  // shows something new.
  void PushIfChanged();
  void Push();
  // GET /api/displays: the feed connections that have reported.
  std::string DisplaysNow();
  // A change's reply arrived through the relay.
  void OnReply(std::uint64_t ticket, ChangeReply reply);
  // Closes the connection the budget gave up for a newcomer.
  void Cut(ConnectionBudget::Id id);
  // A connection ended.
  void Forget(ConnectionBudget::Id id) {
    budget.Remove(id);
    live.erase(id);
  }

  // What the server takes from its surroundings (ServerHooks).
  std::function<std::shared_ptr<const ClockSnapshot>()> snapshot;
  std::function<bool(const Change&, ChangeDone)> send;
  std::function<LocalStamp()> stamp;
  std::function<double()> unixMs;
  std::function<std::optional<std::string_view>(std::string_view)> viewBytes;
  std::function<std::vector<std::string>()> hostNames;
  std::shared_ptr<const rundown::TextCodec> codec;
  const ZoneConversions& zones;
  ServerOptions options;
  std::vector<std::string> names;
  std::atomic<bool> running{false};
  std::atomic<std::uint16_t> port{0};
  // Declared before the context: connections freed with it still sign off.
  ConnectionBudget budget;
  std::unordered_map<ConnectionBudget::Id, std::weak_ptr<Connection>> live;
  // Changes handed to the window thread, by ticket, awaiting their replies.
  class ChangeWaiter;
  std::unordered_map<std::uint64_t, std::weak_ptr<ChangeWaiter>> changes;
  std::uint64_t nextTicket = 0;
  net::io_context io{1};
  std::shared_ptr<ReplyRelay> relay;
  std::optional<tcp::acceptor> acceptor;
  std::thread thread;
  // The feed's clients and what they were sent last; the server's thread only.
  std::vector<std::weak_ptr<FeedSession>> feeds;
  std::shared_ptr<const ClockSnapshot> pushed;
  net::steady_timer settle{io};
  bool settling = false;
};

// What waits for a change's reply: a session with a change under way.
class ControlServer::Impl::ChangeWaiter {
 public:
  virtual ~ChangeWaiter() = default;
  // On the server's thread, with the reply of change `ticket`.
  virtual void Replied(std::uint64_t ticket, ChangeReply reply) = 0;
};

void ControlServer::Impl::OnReply(std::uint64_t ticket, ChangeReply reply) {
  const auto found = changes.find(ticket);
  if (found == changes.end()) return;
  const std::shared_ptr<ChangeWaiter> waiter = found->second.lock();
  changes.erase(found);
  if (waiter) waiter->Replied(ticket, std::move(reply));
}

void ControlServer::Impl::Cut(ConnectionBudget::Id id) {
  budget.Remove(id);
  const auto found = live.find(id);
  if (found == live.end()) return;
  const std::shared_ptr<Connection> victim = found->second.lock();
  live.erase(found);
  if (victim) victim->Cut();
}

// A client of the WebSocket feed.
class FeedSession : public Connection, public std::enable_shared_from_this<FeedSession> {
 public:
  FeedSession(beast::tcp_stream stream, ControlServer::Impl& server, ConnectionBudget::Id id)
      : ws_(std::move(stream)), server_(server), id_(id) {
    beast::error_code ec;
    const tcp::endpoint peer = beast::get_lowest_layer(ws_).socket().remote_endpoint(ec);
    if (!ec) {
      display_.address = peer.address().to_string();
      display_.port = peer.port();
    }
    display_.connectedUnixMs = server_.unixMs();
  }
  ~FeedSession() override { server_.Forget(id_); }

  // The display this feed serves, once it has reported.
  const DisplayRow* Display() const { return reported_ && !closed_ ? &display_ : nullptr; }
  bool Closed() const { return closed_; }

  void Start(const http::request<http::string_body>& request) {
    server_.live[id_] = weak_from_this();
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(http::field::server, "Vantrel"); }));
    ws_.read_message_max(kFeedMessageLimit);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->server_.feeds.push_back(self);
      if (const auto snapshot = self->server_.snapshot()) {
        self->Queue(
            FeedStateJson(*snapshot, self->server_.stamp(), self->server_.zones));
      }
      self->Read();
    });
  }

  void Queue(std::string text) {
    // A client that does not keep up is let go rather than queued for.
    if (queue_.size() >= 32) {
      closed_ = true;
      beast::get_lowest_layer(ws_).close();
      return;
    }
    queue_.push_back(std::move(text));
    if (queue_.size() == 1) WriteNext();
  }

  void Cut() override {
    net::post(ws_.get_executor(), [self = shared_from_this()] {
      self->closed_ = true;
      beast::get_lowest_layer(self->ws_).close();
    });
  }

 private:
  void WriteNext() {
    ws_.text(true);
    ws_.async_write(net::buffer(queue_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                      if (ec) return;
                      self->queue_.pop_front();
                      if (!self->queue_.empty()) self->WriteNext();
                    });
  }

  void Read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      const double received = self->server_.unixMs();
      if (ec) {
        // closed, too large (over 4 KiB) or broken: the session ends
        self->closed_ = true;
        return;
      }
      self->server_.budget.Heard(self->id_);
      const std::string message = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      std::string error;
      if (IsReport(message)) {
        // A view's report replaces its last one; it is not answered unless
        // it cannot be taken.
        if (std::optional<DisplayReport> report = ParseReport(message, error)) {
          self->display_.report = std::move(*report);
          self->display_.reportUnixMs = received;
          self->reported_ = true;
        } else {
          self->Queue(FeedErrorJson(error));
        }
      } else if (std::optional<std::string> reply = ProbeReply(
              message, received, self->server_.unixMs(), ClockStepsOf(self->server_.snapshot()), error)) {
        self->Queue(std::move(*reply));
      } else {
        self->Queue(FeedErrorJson(error));
      }
      self->Read();
    });
  }

  websocket::stream<beast::tcp_stream> ws_;
  DisplayRow display_;
  bool reported_ = false;
  bool closed_ = false;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  ControlServer::Impl& server_;
  ConnectionBudget::Id id_;
};

void ControlServer::Impl::PushIfChanged() {
  if (settling) return;
  const std::shared_ptr<const ClockSnapshot> latest = snapshot();
  if (!latest || latest == pushed || (pushed && SameShown(*latest, *pushed))) return;
  // The clock's timers turn their read-outs one after the other within a few
  // milliseconds of the second: the feed waits for all of them and sends one
  // state.
  settling = true;
  settle.expires_after(std::chrono::milliseconds(kFeedSettleMs));
  settle.async_wait([this](beast::error_code ec) {
    settling = false;
    if (!ec) Push();
  });
}

void ControlServer::Impl::Push() {
  const std::shared_ptr<const ClockSnapshot> latest = snapshot();
  if (!latest) return;
  pushed = latest;
  std::erase_if(feeds, [](const std::weak_ptr<FeedSession>& feed) { return feed.expired(); });
  if (feeds.empty()) return;
  const std::string text = FeedStateJson(*latest, stamp(), zones);
  for (const std::weak_ptr<FeedSession>& feed : feeds) {
    if (const auto session = feed.lock()) session->Queue(text);
  }
}

std::string ControlServer::Impl::DisplaysNow() {
  std::erase_if(feeds, [](const std::weak_ptr<FeedSession>& feed) { return feed.expired(); });
  std::vector<DisplayRow> rows;
  std::size_t open = 0;
  for (const std::weak_ptr<FeedSession>& feed : feeds) {
    const auto session = feed.lock();
    if (!session || session->Closed()) continue;
    ++open;
    if (const DisplayRow* display = session->Display()) rows.push_back(*display);
  }
  return DisplaysJson(rows, open, unixMs());
}

namespace {

class Session : public Connection,
                public ControlServer::Impl::ChangeWaiter,
                public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, ControlServer::Impl& server, ConnectionBudget::Id id, bool loopback,
          bool reserved)
      : stream_(std::move(socket)),
        server_(server),
        id_(id),
        loopback_(loopback),
        reserved_(reserved) {}
  ~Session() override {
    if (!handedOver_) server_.Forget(id_);
  }

  void Start() {
    server_.live[id_] = weak_from_this();
    ReadRequest();
  }

  void Cut() override {
    net::post(stream_.get_executor(), [self = shared_from_this()] { self->Close(); });
  }

  void Replied(std::uint64_t ticket, ChangeReply reply) override {
    net::post(stream_.get_executor(),
              [self = shared_from_this(), ticket, reply = std::move(reply)]() mutable {
                if (self->changeTicket_ == ticket) self->EndChange(std::move(reply));
              });
  }

 private:
  void ReadRequest() {
    server_.budget.Reading(id_);
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(kHeaderLimit));
    // The headers pass whatever body they announce; OnHeader then holds the
    // body to its route's limit before any of it is read.
    bodyLimit_ = kBodyLimit;
    // (Not boost::none: this Beast takes an unset limit for one of 0.)
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream_.expires_after(std::chrono::seconds(kIdleSeconds));
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
  }

  // The request line and headers are in: the body follows, up to the limit
  // its route and token allow.
  void OnHeader(beast::error_code ec) {
    if (ec || parser_->is_done()) return OnRead(ec);
    const Request& request = parser_->get();
    bodyLimit_ = RundownWithToken(request) ? kRundownBodyLimit : kBodyLimit;
    parser_->body_limit(bodyLimit_);
    // A body announced too large is refused before it is sent or read.
    if (const auto length = parser_->content_length(); length && *length > bodyLimit_) {
      return OnRead(http::error::body_limit);
    }
    const auto ReadBody = [self = shared_from_this()] {
      http::async_read(
          self->stream_, self->buffer_, *self->parser_,
          [self](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    };
    if (!beast::iequals(request[http::field::expect], "100-continue")) return ReadBody();
    // The client waits for the go-ahead before it sends the body (curl does
    // so for a larger one).
    auto goAhead = std::make_shared<http::response<http::empty_body>>(http::status::continue_,
                                                                      request.version());
    http::async_write(stream_, *goAhead,
                      [goAhead, ReadBody, self = shared_from_this()](beast::error_code ec,
                                                                      std::size_t) {
                        if (ec) return self->Close();
                        ReadBody();
                      });
  }

  // Whether the request sends a rundown with the right token: only then may
  // its body be larger than the others'.
  bool RundownWithToken(const Request& request) const {
    const RoutedRequest routed =
        RouteRequest(View(request.method_string()), View(request.target()));
    if (routed.status != 0 || routed.route != Route::RundownSave) return false;
    std::optional<std::string> token = Parameter(routed.query, "token");
    if (!token) token = BearerToken(View(request[http::field::authorization]));
    return token && TokenMatches(server_.options.token, *token);
  }

  void OnRead(beast::error_code ec) {
    server_.budget.Busy(id_);
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
      return Refuse(http::status::request_header_fields_too_large,
                    "request line and headers exceed 8 KiB");
    }
    if (ec == http::error::body_limit) {
      return Refuse(http::status::payload_too_large,
                    "body exceeds " + std::to_string(bodyLimit_ / 1024) + " KiB");
    }
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == net::error::operation_aborted) {
      return Close();
    }
    if (ec && ec.category() == http::make_error_code(http::error::header_limit).category()) {
      return Refuse(http::status::bad_request, "malformed HTTP request");
    }
    if (ec) return Close();
    if (websocket::is_upgrade(parser_->get()) && Upgrade(parser_->get())) return;
    Answer(parser_->release());
  }

  // Hands the connection to the feed when the upgrade asks for /ws from this
  // machine, from no page or a page of this port; false leaves the request to
  // the ordinary answer.
  bool Upgrade(const Request& request) {
    const std::vector<std::string> names = Names();
    if (!HostAllowed(View(request[http::field::host]), names)) return false;
    const RoutedRequest routed =
        RouteRequest(View(request.method_string()), View(request.target()));
    if (routed.status != 0 || routed.route != Route::Feed) return false;
    const auto origin = request.find(http::field::origin);
    if (!OriginAllowed(origin == request.end() ? std::nullopt
                                               : std::optional<std::string_view>(View(origin->value())),
                       server_.port.load(), names)) {
      Finish(request, Error(request, http::status::forbidden,
                            "a page of another origin may not read the feed"));
      return true;
    }
    // With a view key set, the feed is read with the key or the token.
    if (const Access access = AccessOf(request, routed); access.status != 0) {
      Finish(request, Refusal(request, access));
      return true;
    }
    if (reserved_ && !ReservedMayServe(loopback_, false)) {
      Finish(request, Busy(request));
      return true;
    }
    const ConnectionBudget::FeedAdmission admission = server_.budget.BecomeFeed(id_);
    if (!admission.accepted) {
      Finish(request, Error(request, http::status::service_unavailable,
                            "the feed is full: try again shortly"));
      return true;
    }
    if (admission.cut) server_.Cut(*admission.cut);
    handedOver_ = true;
    server_.live.erase(id_);
    std::make_shared<FeedSession>(std::move(stream_), server_, id_)->Start(request);
    return true;
  }

  std::vector<std::string> Names() {
    std::vector<std::string> names = server_.names;
    beast::error_code ec;
    const tcp::endpoint local = stream_.socket().local_endpoint(ec);
    if (!ec) names.push_back(local.address().to_string());
    return names;
  }

  void Answer(Request request) {
    std::optional<Change> change;
    Response response = Respond(request, change);
    if (change) {
      pendingRundown_ = change->rundown;
      return BeginChange(std::move(request), *change);
    }
    Finish(request, std::move(response));
  }

  void Finish(const Request& request, Response response) {
    response.keep_alive(request.keep_alive() && response.result() == http::status::ok);
    Send(std::move(response));
  }

  // Hands the change to the window thread; the answer goes out when its reply
  // comes back, or as 503 when it does not come in time.
  void BeginChange(Request request, const Change& change) {
    pending_ = std::move(request);
    const std::uint64_t ticket = ++server_.nextTicket;
    changeTicket_ = ticket;
    answered_ = false;
    changeTimer_.expires_after(std::chrono::milliseconds(kChangeWaitMs));
    changeTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->EndChange({503, "the clock did not carry out the change in time"});
    });
    server_.changes[ticket] = std::weak_ptr<ChangeWaiter>(shared_from_this());
    // The window thread gets the relay and the ticket: nothing else of the
    // server, so whatever it does with them when, the server is never touched
    // after Stop.
    const bool posted =
        server_.send(change, [relay = server_.relay, ticket](ChangeReply reply) {
          relay->Pass(ticket, std::move(reply));
        });
    if (!posted) EndChange({503, "the clock cannot take the change now"});
  }

  void EndChange(ChangeReply reply) {
    if (answered_) return;
    answered_ = true;
    server_.changes.erase(changeTicket_);
    changeTimer_.cancel();
    const std::shared_ptr<const rundown::Rundown> rundown = std::move(pendingRundown_);
    pendingRundown_.reset();
    if (reply.status != 200) {
      const auto status = static_cast<http::status>(reply.status);
      if (!reply.problem) return Finish(pending_, Error(pending_, status, reply.error));
      const std::string reason = server_.codec ? server_.codec->GbkToUtf8(reply.problem->reason)
                                               : std::string();
      return Finish(pending_, Json(pending_, status,
                                   LineErrorJson(reply.status, reply.error, reply.problem->line,
                                                 reason)));
    }
    if (!rundown) return Finish(pending_, StateResponse(pending_));
    // The rundown as it was saved, with the programmes on air and next once
    // the clock follows it.
    const std::shared_ptr<const ClockSnapshot> snapshot = server_.snapshot();
    Finish(pending_, Json(pending_, http::status::ok, RundownJson(*rundown, snapshot.get())));
  }

  Response StateResponse(const Request& request) {
    const std::shared_ptr<const ClockSnapshot> snapshot = server_.snapshot();
    if (!snapshot) {
      return Error(request, http::status::service_unavailable, "the clock is not running yet");
    }
    return Json(request, http::status::ok,
                StateJson(*snapshot, server_.stamp(), server_.zones));
  }

  static Response Busy(const Request& request) {
    return Error(request, http::status::service_unavailable,
                 "the port is busy: try again shortly");
  }

  Response RundownResponse(const Request& request) {
    const std::shared_ptr<const ClockSnapshot> snapshot = server_.snapshot();
    if (!snapshot) {
      return Error(request, http::status::service_unavailable, "the clock is not running yet");
    }
    return Json(request, http::status::ok, RundownJson(*snapshot));
  }

  // The answer to a request, or in `change` a change to carry out first.
  Response Respond(const Request& request, std::optional<Change>& change) {
    if (!HostAllowed(View(request[http::field::host]), Names())) {
      return Error(request, http::status::forbidden, "the Host header does not name this machine");
    }
    const RoutedRequest routed =
        RouteRequest(View(request.method_string()), View(request.target()));
    std::optional<std::string> token;
    if (routed.status == 0 && IsChange(routed.route)) {
      token = Parameter(routed.query, "token");
      if (!token) token = BearerToken(View(request[http::field::authorization]));
    }
    const bool changeWithToken = token && TokenMatches(server_.options.token, *token);
    // A place kept back serves only loopback and the operator's changes.
    if (reserved_ && !ReservedMayServe(loopback_, changeWithToken)) return Busy(request);
    if (routed.status != 0) {
      return Error(request, static_cast<http::status>(routed.status), routed.error);
    }
    // The token for a change; the view key (or the token) for reading when a
    // key is set.
    if (const Access access = AccessOf(request, routed); access.status != 0) {
      return Refusal(request, access);
    }
    if (routed.route == Route::Feed) {
      return Error(request, http::status::bad_request,
                   "the feed is a WebSocket: ask for an upgrade");
    }
    if (routed.route == Route::View) {
      const beast::string_view target = request.target();
      return ViewResponse(request, View(target.substr(0, target.find('?'))));
    }
    if (IsChange(routed.route)) {
      if (routed.route == Route::RundownSave && !server_.codec) {
        return Error(request, http::status::unsupported_media_type, "a rundown cannot be read here");
      }
      const ParsedChange parsed =
          routed.route == Route::RundownSave
              ? ParseRundownBody(View(request[http::field::content_type]), request.body(),
                                 *server_.codec)
              : ParseChange(routed.route, routed.query);
      if (!parsed.change) {
        const auto status = static_cast<http::status>(parsed.status);
        if (parsed.line == 0) return Error(request, status, parsed.error);
        return Json(request, status,
                    LineErrorJson(parsed.status, parsed.error, parsed.line, parsed.reason));
      }
      change = parsed.change;
      return {};
    }
    if (routed.route == Route::Rundown) return RundownResponse(request);
    if (routed.route == Route::Displays) {
      return Json(request, http::status::ok, server_.DisplaysNow());
    }
    return StateResponse(request);
  }

  // What the request's credentials let it do (CheckAccess).
  Access AccessOf(const Request& request, const RoutedRequest& routed) const {
    const beast::string_view target = request.target();
    return CheckAccess(routed.route, View(target.substr(0, target.find('?'))),
                       server_.options.viewKey, server_.options.token,
                       CredentialsOf(routed.query, View(request[http::field::authorization])));
  }

  static Response Refusal(const Request& request, const Access& access) {
    Response response =
        Error(request, static_cast<http::status>(access.status), access.error);
    if (access.status == 401) response.set(http::field::www_authenticate, "Bearer");
    return response;
  }

  // A page, script, style sheet or the face of the browser view, from the exe.
  Response ViewResponse(const Request& request, std::string_view path) {
    const ViewAsset* asset = FindViewAsset(path);
    const std::optional<std::string_view> bytes =
        asset && server_.viewBytes ? server_.viewBytes(asset->resource)
                                         : std::nullopt;
    if (!bytes) return Error(request, http::status::not_found, "no such route");
    Response response(http::status::ok, request.version());
    response.set(http::field::server, "Vantrel");
    response.set(http::field::content_type, Beast(asset->contentType));
    response.set(http::field::cache_control, Beast(asset->cacheControl));
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Content-Security-Policy", Beast(kViewContentPolicy));
    response.set("Referrer-Policy", "no-referrer");
    if (request.method() != http::verb::head) response.body().assign(bytes->data(), bytes->size());
    response.prepare_payload();
    if (request.method() == http::verb::head) response.content_length(bytes->size());
    return response;
  }

  static Response Json(const Request& request, http::status status, std::string body) {
    Response response(status, request.version());
    response.set(http::field::server, "Vantrel");
    response.set(http::field::content_type, "application/json; charset=utf-8");
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
    if (request.method() != http::verb::head) response.body() = std::move(body);
    response.prepare_payload();
    return response;
  }

  static Response Error(const Request& request, http::status status, std::string_view message) {
    return Json(request, status, ErrorJson(static_cast<int>(status), message));
  }

  // Answers a request that could not be read, then closes.
  void Refuse(http::status status, std::string_view message) {
    Request request;
    request.version(11);
    Response response = Error(request, status, message);
    response.keep_alive(false);
    Send(std::move(response));
  }

  void Send(Response response) {
    response_ = std::move(response);
    stream_.expires_after(std::chrono::seconds(kIdleSeconds));
    http::async_write(stream_, response_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec || !self->response_.keep_alive()) return self->Close();
                        self->ReadRequest();
                      });
  }

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  ControlServer::Impl& server_;
  const ConnectionBudget::Id id_;
  const bool loopback_;
  const bool reserved_;
  bool handedOver_ = false;  // to a FeedSession, which signs off for it
  // The change under way: its request, its rundown (RundownSave), whether it
  // was answered, its limit.
  Request pending_;
  std::shared_ptr<const rundown::Rundown> pendingRundown_;
  std::uint64_t changeTicket_ = 0;
  bool answered_ = true;
  net::steady_timer changeTimer_{stream_.get_executor()};
  // Room for a whole request; more is an overflow (431).
  beast::flat_buffer buffer_{kHeaderLimit + kBodyLimit};
  std::optional<http::request_parser<http::string_body>> parser_;
  std::size_t bodyLimit_ = kBodyLimit;  // of the request being read
  Response response_;
};

}  // namespace

void ControlServer::Impl::Accept() {
  acceptor->async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor->is_open()) return;
    if (!ec) {
      beast::error_code peerError;
      const tcp::endpoint peer = socket.remote_endpoint(peerError);
      const bool loopback = !peerError && IsLoopback(peer.address());
      const ConnectionBudget::Admission admission =
          peerError ? ConnectionBudget::Admission{}
                    : budget.Admit(peer.address().to_string(), loopback);
      if (!admission.accepted) {
        // Over the limits: closed at once, before anything is read.
        beast::error_code ignored;
        socket.close(ignored);
      } else {
        if (admission.cut) Cut(*admission.cut);
        std::make_shared<Session>(std::move(socket), *this, admission.id, loopback,
                                  admission.reserved)
            ->Start();
      }
    }
    Accept();
  });
}

ControlServer::ControlServer(ServerHooks hooks, const ZoneConversions& zones)
    : impl_(std::make_unique<Impl>(std::move(hooks), zones)) {}

ControlServer::~ControlServer() { Stop(); }

bool ControlServer::Start(const ServerOptions& options, std::string& error, int* systemError) {
  if (impl_->thread.joinable()) return true;
  impl_->options = options;
  impl_->names = impl_->hostNames ? impl_->hostNames() : std::vector<std::string>{};
  const tcp::endpoint endpoint(options.lan ? net::ip::address(net::ip::address_v4::any())
                                           : net::ip::address(net::ip::address_v4::loopback()),
                               options.port);
  beast::error_code ec;
  tcp::acceptor acceptor(impl_->io);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) {
    beast::error_code ignored;
#ifdef _WIN32
    // No other program may take the port alongside (SO_REUSEADDR would allow it).
    acceptor.set_option(net::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true),
                        ignored);
#else
    // Here SO_REUSEADDR lets the port be opened again over the closed
    // connections that linger; a second listener is still refused.
    acceptor.set_option(net::socket_base::reuse_address(true), ignored);
#endif
  }
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    error = ec.message();
    if (systemError) *systemError = ec.value();
    return false;
  }
  impl_->port = acceptor.local_endpoint(ec).port();
  impl_->acceptor.emplace(std::move(acceptor));
  impl_->Accept();
  impl_->running = true;
  impl_->thread = std::thread([impl = impl_.get()] {
    // A handler that throws must not end the port: the loop runs on.
    for (;;) {
      try {
        impl->io.run();
        return;
      } catch (...) {
      }
    }
  });
  return true;
}

void ControlServer::SetLimits(const BudgetLimits& limits) {
  if (!impl_->thread.joinable()) impl_->budget = ConnectionBudget(limits);
}

std::uint16_t ControlServer::Port() const { return impl_->port.load(); }

void ControlServer::Notify() {
  if (!impl_ || !impl_->running.load()) return;
  net::post(impl_->io, [impl = impl_.get()] { impl->PushIfChanged(); });
}

void ControlServer::SetToken(std::string token) {
  if (!impl_ || !impl_->running.load()) return;
  net::post(impl_->io, [impl = impl_.get(), token = std::move(token)]() mutable {
    impl->options.token = std::move(token);
  });
}

void ControlServer::SetViewKey(std::string key) {
  if (!impl_ || !impl_->running.load()) return;
  net::post(impl_->io, [impl = impl_.get(), key = std::move(key)]() mutable {
    impl->options.viewKey = std::move(key);
  });
}

void ControlServer::Stop() {
  if (!impl_) return;
  // Replies that come from now on are dropped at the relay.
  impl_->relay->Disconnect();
  if (!impl_->thread.joinable()) return;
  impl_->running = false;
  net::post(impl_->io, [impl = impl_.get()] {
    beast::error_code ignored;
    if (impl->acceptor) impl->acceptor->close(ignored);
  });
  impl_->io.stop();
  impl_->thread.join();
}

}  // namespace vantrel::remote
