// The control port's server, on Boost.Beast and Asio. Everything here runs on
// the server's own thread except Start and Stop.

// Asio's coroutine header uses std::exchange without including <utility>.
#include "remote/control_server.h"

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <optional>
#include <thread>
#include <utility>

#include "remote/view_assets.h"
#include "ui/system_clock.h"
#include "ui/text_win.h"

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

// The names a Host header may give for this machine besides the loopback
// ones: the computer's NetBIOS, DNS and fully qualified names.
std::vector<std::string> ComputerNames() {
  std::vector<std::string> names;
  for (const COMPUTER_NAME_FORMAT format :
       {ComputerNameNetBIOS, ComputerNameDnsHostname, ComputerNameDnsFullyQualified}) {
    wchar_t name[256] = {};
    DWORD size = static_cast<DWORD>(std::size(name));
    if (GetComputerNameExW(format, name, &size) && size > 0) {
      names.push_back(Utf8(std::wstring_view(name, size)));
    }
  }
  return names;
}

// The system time in Unix milliseconds, to the microsecond.
double UnixMsNow() {
  const FILETIME now = SystemClockNow();
  ULARGE_INTEGER ticks;
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  return static_cast<double>(ticks.QuadPart - 116444736000000000ULL) / 10000.0;
}

// The bytes of an RCDATA resource of the exe, which stay mapped for as long as
// the program runs; nothing when it is missing.
std::optional<std::string_view> ResourceBytes(std::string_view name) {
  const std::wstring wideName(name.begin(), name.end());  // ASCII names
  const HMODULE module = GetModuleHandleW(nullptr);
  const HRSRC found = FindResourceW(module, wideName.c_str(), RT_RCDATA);
  if (!found) return std::nullopt;
  const HGLOBAL loaded = LoadResource(module, found);
  const DWORD size = SizeofResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return std::nullopt;
  return std::string_view(static_cast<const char*>(bytes), size);
}

}  // namespace

class FeedSession;

struct ControlServer::Impl {
  Impl(SnapshotSource snapshot, ChangeSender send, StampSource stamp, const ZoneConversions& zones)
      : snapshot(std::move(snapshot)),
        send(std::move(send)),
        stamp(std::move(stamp)),
        zones(zones) {}

  void Accept();
  // On the server's thread: pushes the latest snapshot to the feed when it
  // shows something new.
  void PushIfChanged();
  void Push();

  SnapshotSource snapshot;
  ChangeSender send;
  StampSource stamp;
  const ZoneConversions& zones;
  ServerOptions options;
  std::vector<std::string> names;
  // Declared before the context: sessions freed with it still count down.
  std::atomic<int> connections{0};
  net::io_context io{1};
  std::optional<tcp::acceptor> acceptor;
  std::thread thread;
  // The feed's clients and what they were sent last; the server's thread only.
  std::vector<std::weak_ptr<FeedSession>> feeds;
  std::shared_ptr<const ClockSnapshot> pushed;
  net::steady_timer settle{io};
  bool settling = false;
};

// A client of the WebSocket feed.
class FeedSession : public std::enable_shared_from_this<FeedSession> {
 public:
  FeedSession(beast::tcp_stream stream, ControlServer::Impl& server)
      : ws_(std::move(stream)), server_(server) {
    ++server_.connections;
  }
  ~FeedSession() { --server_.connections; }

  void Start(const http::request<http::string_body>& request) {
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(http::field::server, "Vantrel"); }));
    ws_.read_message_max(kFeedMessageLimit);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->server_.feeds.push_back(self);
      if (const auto snapshot = self->server_.snapshot()) {
        self->Queue(FeedStateJson(*snapshot, self->server_.stamp(), self->server_.zones));
      }
      self->Read();
    });
  }

  void Queue(std::string text) {
    // A client that does not keep up is let go rather than queued for.
    if (queue_.size() >= 32) {
      beast::get_lowest_layer(ws_).close();
      return;
    }
    queue_.push_back(std::move(text));
    if (queue_.size() == 1) WriteNext();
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
      const double received = UnixMsNow();
      if (ec) return;  // closed, too large (over 4 KiB) or broken: the session ends
      const std::string message = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      std::string error;
      if (std::optional<std::string> reply = ProbeReply(
              message, received, UnixMsNow(), ClockStepsOf(self->server_.snapshot()), error)) {
        self->Queue(std::move(*reply));
      } else {
        self->Queue(FeedErrorJson(error));
      }
      self->Read();
    });
  }

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  ControlServer::Impl& server_;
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

namespace {

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, ControlServer::Impl& server)
      : stream_(std::move(socket)), server_(server) {}
  ~Session() { --server_.connections; }

  void Start() { ReadRequest(); }

 private:
  void ReadRequest() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(kHeaderLimit));
    parser_->body_limit(kBodyLimit);
    stream_.expires_after(std::chrono::seconds(kIdleSeconds));
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
      return Refuse(http::status::request_header_fields_too_large,
                    "request line and headers exceed 8 KiB");
    }
    if (ec == http::error::body_limit) {
      return Refuse(http::status::payload_too_large, "body exceeds 8 KiB");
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
  // machine; false leaves the request to the ordinary answer.
  bool Upgrade(const Request& request) {
    if (!HostAllowed(View(request[http::field::host]), Names())) return false;
    const RoutedRequest routed =
        RouteRequest(View(request.method_string()), View(request.target()));
    if (routed.status != 0 || routed.route != Route::Feed) return false;
    std::make_shared<FeedSession>(std::move(stream_), server_)->Start(request);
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
    if (change) return BeginChange(std::move(request), *change);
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
    const std::uint64_t serial = ++changeSerial_;
    answered_ = false;
    changeTimer_.expires_after(std::chrono::milliseconds(kChangeWaitMs));
    changeTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->EndChange({503, "the clock did not carry out the change in time"});
    });
    // The window thread holds the session only weakly: it never frees it.
    const std::weak_ptr<Session> weak = weak_from_this();
    auto executor = stream_.get_executor();
    const bool posted = server_.send(change, [weak, executor, serial](ChangeReply reply) {
      net::post(executor, [weak, serial, reply = std::move(reply)]() mutable {
        const std::shared_ptr<Session> self = weak.lock();
        if (self && self->changeSerial_ == serial) self->EndChange(std::move(reply));
      });
    });
    if (!posted) EndChange({503, "the clock cannot take the change now"});
  }

  void EndChange(ChangeReply reply) {
    if (answered_) return;
    answered_ = true;
    changeTimer_.cancel();
    Finish(pending_, reply.status == 200
                         ? StateResponse(pending_)
                         : Error(pending_, static_cast<http::status>(reply.status), reply.error));
  }

  Response StateResponse(const Request& request) {
    const std::shared_ptr<const ClockSnapshot> snapshot = server_.snapshot();
    if (!snapshot) {
      return Error(request, http::status::service_unavailable, "the clock is not running yet");
    }
    return Json(request, http::status::ok, StateJson(*snapshot, server_.stamp(), server_.zones));
  }

  // The answer to a request, or in `change` a change to carry out first.
  Response Respond(const Request& request, std::optional<Change>& change) {
    if (!HostAllowed(View(request[http::field::host]), Names())) {
      return Error(request, http::status::forbidden, "the Host header does not name this machine");
    }
    const RoutedRequest routed =
        RouteRequest(View(request.method_string()), View(request.target()));
    if (routed.status != 0) {
      return Error(request, static_cast<http::status>(routed.status), routed.error);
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
      std::optional<std::string> token = Parameter(routed.query, "token");
      if (!token) token = BearerToken(View(request[http::field::authorization]));
      if (server_.options.token.empty()) {
        return Error(request, http::status::forbidden,
                     "changes are refused: no token is set in config.ini");
      }
      if (!token) {
        Response response = Error(request, http::status::unauthorized, "a token is needed");
        response.set(http::field::www_authenticate, "Bearer");
        return response;
      }
      if (!TokenMatches(server_.options.token, *token)) {
        return Error(request, http::status::forbidden, "wrong token");
      }
      const ParsedChange parsed = ParseChange(routed.route, routed.query);
      if (!parsed.change) return Error(request, http::status::bad_request, parsed.error);
      change = parsed.change;
      return {};
    }
    return StateResponse(request);
  }

  // A page, script, style sheet or the face of the browser view, from the exe.
  static Response ViewResponse(const Request& request, std::string_view path) {
    const ViewAsset* asset = FindViewAsset(path);
    const std::optional<std::string_view> bytes =
        asset ? ResourceBytes(asset->resource) : std::nullopt;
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
  // The change under way: its request, whether it was answered, its limit.
  Request pending_;
  std::uint64_t changeSerial_ = 0;
  bool answered_ = true;
  net::steady_timer changeTimer_{stream_.get_executor()};
  // Room for a whole request; more is an overflow (431).
  beast::flat_buffer buffer_{kHeaderLimit + kBodyLimit};
  std::optional<http::request_parser<http::string_body>> parser_;
  Response response_;
  ControlServer::Impl& server_;
};

}  // namespace

LocalStamp ReadLocalStamp() {
  const FILETIME now = SystemClockNow();
  ULARGE_INTEGER ticks;
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  constexpr std::uint64_t kUnixEpochTicks = 116444736000000000ULL;  // 1970-01-01 in 100 ns
  LocalStamp stamp;
  stamp.unixMs = static_cast<std::int64_t>((ticks.QuadPart - kUnixEpochTicks) / 10000);
  SYSTEMTIME utc{}, local{};
  if (FileTimeToSystemTime(&now, &utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    stamp.local = {local.wYear, local.wMonth,  local.wDay,
                   local.wHour, local.wMinute, local.wSecond};
    stamp.millis = local.wMilliseconds;
  }
  return stamp;
}

void ControlServer::Impl::Accept() {
  acceptor->async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor->is_open()) return;
    if (!ec) {
      if (connections.load() >= kMaxConnections) {
        // Over the limit: closed at once, before anything is read.
        beast::error_code ignored;
        socket.close(ignored);
      } else {
        ++connections;
        std::make_shared<Session>(std::move(socket), *this)->Start();
      }
    }
    Accept();
  });
}

ControlServer::ControlServer(SnapshotSource snapshot, ChangeSender send, StampSource stamp,
                             const ZoneConversions& zones)
    : impl_(std::make_unique<Impl>(std::move(snapshot), std::move(send), std::move(stamp), zones)) {
}

ControlServer::~ControlServer() { Stop(); }

bool ControlServer::Start(const ServerOptions& options, std::string& error, int* systemError) {
  if (impl_->thread.joinable()) return true;
  impl_->options = options;
  impl_->names = ComputerNames();
  const tcp::endpoint endpoint(options.lan ? net::ip::address(net::ip::address_v4::any())
                                           : net::ip::address(net::ip::address_v4::loopback()),
                               options.port);
  beast::error_code ec;
  tcp::acceptor acceptor(impl_->io);
  acceptor.open(endpoint.protocol(), ec);
  // No other program may take the port alongside (SO_REUSEADDR would allow it).
  if (!ec) {
    beast::error_code ignored;
    acceptor.set_option(net::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true),
                        ignored);
  }
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    error = ec.message();
    if (systemError) *systemError = ec.value();
    return false;
  }
  impl_->acceptor.emplace(std::move(acceptor));
  impl_->Accept();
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

void ControlServer::Notify() {
  if (!impl_ || !impl_->thread.joinable()) return;
  net::post(impl_->io, [impl = impl_.get()] { impl->PushIfChanged(); });
}

void ControlServer::SetToken(std::string token) {
  if (!impl_ || !impl_->thread.joinable()) return;
  net::post(impl_->io, [impl = impl_.get(), token = std::move(token)]() mutable {
    impl->options.token = std::move(token);
  });
}

void ControlServer::Stop() {
  if (!impl_ || !impl_->thread.joinable()) return;
  net::post(impl_->io, [impl = impl_.get()] {
    beast::error_code ignored;
    if (impl->acceptor) impl->acceptor->close(ignored);
  });
  impl_->io.stop();
  impl_->thread.join();
}

}  // namespace vantrel::remote
