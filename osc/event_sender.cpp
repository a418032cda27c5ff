// Everything here runs on the sender's own thread, except the constructor,
// the destructor, Send and the counters.

// Asio's coroutine header uses std::exchange without including <utility>.
#include <utility>

#include "osc/event_sender.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace vantrel::osc {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using udp = net::ip::udp;
using ErrorCode = boost::system::error_code;

// Why a target failed, in the page's words.
std::string Reason(const ErrorCode& error) {
  if (error == net::error::connection_refused) return "连接被拒绝";
  if (error == beast::error::timeout || error == net::error::timed_out ||
      error == net::error::operation_aborted) {
    return "没有及时应答";
  }
  if (error == net::error::host_not_found || error == net::error::host_not_found_try_again ||
      error == net::error::no_data) {
    return "无法解析主机名";
  }
  if (error == net::error::network_unreachable || error == net::error::host_unreachable) {
    return "网络不可达";
  }
  if (error == net::error::connection_reset || error == net::error::eof ||
      error == http::error::end_of_stream) {
    return "连接被对方关闭";
  }
  return "网络错误 " + std::to_string(error.value());
}

std::string HostHeader(const std::string& host, std::uint16_t port) {
  const std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return port == 80 ? name : name + ":" + std::to_string(port);
}

}  // namespace

struct EventSender::Engine {
  Engine(EventSender& owner, EventTargetLists targets, EventSenderOptions options)
      : owner_(owner),
        options_(options),
        work_(net::make_work_guard(io_)),
        osc_(std::move(targets.osc)),
        udp4_(io_),
        udp6_(io_) {
    for (HttpTarget& target : targets.http) {
      http_.push_back(std::make_unique<HttpWorker>(*this, std::move(target)));
    }
    thread_ = std::thread([this] { io_.run(); });
  }

  ~Engine() {
    io_.stop();
    if (thread_.joinable()) thread_.join();
    // The workers' sockets close before the context goes (declared first, it
    // is destroyed last); handlers still queued are destroyed unrun.
    http_.clear();
  }

  void Send(EventFigures figures) {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(inboxMutex_);
      if (inbox_.size() >= options_.queueLimit) {
        inbox_.pop_front();
        ++owner_.dropped_;
      }
      inbox_.push_back(std::move(figures));
      wake = inbox_.size() == 1;
    }
    if (wake) net::post(io_, [this] { Drain(); });
  }

  std::string LastFailure() const {
    std::lock_guard<std::mutex> lock(failureMutex_);
    return lastFailure_;
  }

 private:
  // One URL: its queue and the one request under way.
  class HttpWorker {
   public:
    HttpWorker(Engine& engine, HttpTarget target)
        : engine_(engine), target_(std::move(target)), resolver_(engine.io_), timer_(engine.io_) {}

    const std::string& PathAndQuery() const { return target_.target; }

    void Queue(std::string requestTarget) {
      if (pending_.size() >= engine_.options_.queueLimit) {
        pending_.pop_front();
        ++engine_.owner_.dropped_;
      }
      pending_.push_back(std::move(requestTarget));
      Next();
    }

   private:
    void Next() {
      if (busy_ || pending_.empty()) return;
      busy_ = true;
      request_ = {};
      request_.method(http::verb::get);
      request_.target(pending_.front());
      request_.version(11);
      request_.set(http::field::host, HostHeader(target_.host, target_.port));
      request_.set(http::field::user_agent, "Vantrel");
      request_.set(http::field::connection, "close");
      pending_.pop_front();
      stream_.emplace(engine_.io_);
      // One deadline for the whole exchange: resolving, connecting, the
      // request and the answer.
      stream_->expires_after(engine_.options_.timeout);
      ErrorCode error;
      const net::ip::address address = net::ip::make_address(target_.host, error);
      if (!error) {
        Connect(tcp::endpoint(address, target_.port));
        return;
      }
      timer_.expires_after(engine_.options_.timeout);
      timer_.async_wait([this](const ErrorCode& waited) {
        if (!waited) resolver_.cancel();
      });
      resolver_.async_resolve(
          target_.host, std::to_string(target_.port),
          [this](const ErrorCode& resolved, const tcp::resolver::results_type& results) {
            timer_.cancel();
            if (resolved || results.empty()) {
              Done(resolved ? resolved : ErrorCode(net::error::host_not_found), 0);
              return;
            }
            stream_->async_connect(results, [this](const ErrorCode& connected,
                                                   const tcp::endpoint&) { Connected(connected); });
          });
    }

    void Connect(const tcp::endpoint& endpoint) {
      stream_->async_connect(endpoint, [this](const ErrorCode& connected) { Connected(connected); });
    }

    void Connected(const ErrorCode& error) {
      if (error) {
        Done(error, 0);
        return;
      }
      http::async_write(*stream_, request_, [this](const ErrorCode& written, std::size_t) {
        if (written) {
          Done(written, 0);
          return;
        }
        parser_.emplace();
        parser_->body_limit(64 * 1024);
        buffer_.clear();
        http::async_read(*stream_, buffer_, *parser_, [this](const ErrorCode& read, std::size_t) {
          Done(read, read ? 0 : parser_->get().result_int());
        });
      });
    }

    void Done(const ErrorCode& error, unsigned status) {
      if (stream_) {
        ErrorCode ignored;
        stream_->socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_->socket().close(ignored);
      }
      if (error) {
        engine_.Failed(target_.url, Reason(error));
      } else if (status < 200 || status > 299) {
        engine_.Failed(target_.url, "应答 HTTP " + std::to_string(status));
      } else {
        ++engine_.owner_.delivered_;
      }
      // The next request starts from a fresh handler, not inside this one.
      busy_ = false;
      net::post(engine_.io_, [this] { Next(); });
    }

    Engine& engine_;
    HttpTarget target_;
    std::deque<std::string> pending_;
    bool busy_ = false;
    tcp::resolver resolver_;
    net::steady_timer timer_;
    std::optional<beast::tcp_stream> stream_;
    http::request<http::empty_body> request_;
    beast::flat_buffer buffer_;
    std::optional<http::response_parser<http::string_body>> parser_;
  };

  void Drain() {
    std::deque<EventFigures> events;
    {
      std::lock_guard<std::mutex> lock(inboxMutex_);
      events.swap(inbox_);
    }
    for (const EventFigures& figures : events) {
      if (!osc_.empty()) {
        if (std::optional<std::vector<std::uint8_t>> bytes = EncodeMessage(EventMessage(figures))) {
          auto datagram = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
          for (const OscTarget& target : osc_) SendDatagram(target, datagram);
        }
      }
      for (std::unique_ptr<HttpWorker>& worker : http_) {
        worker->Queue(FillTemplate(worker->PathAndQuery(), figures));
      }
    }
  }

  void SendDatagram(const OscTarget& target,
                    const std::shared_ptr<const std::vector<std::uint8_t>>& datagram) {
    ErrorCode error;
    const net::ip::address address = net::ip::make_address(target.host, error);
    if (!error) {
      SendTo(target, udp::endpoint(address, target.port), datagram);
      return;
    }
    auto resolver = std::make_shared<udp::resolver>(io_);
    resolver->async_resolve(
        target.host, std::to_string(target.port),
        [this, target, datagram, resolver](const ErrorCode& resolved,
                                           const udp::resolver::results_type& results) {
          if (resolved || results.empty()) {
            Failed(target.host + ":" + std::to_string(target.port),
                   Reason(resolved ? resolved : ErrorCode(net::error::host_not_found)));
            return;
          }
          SendTo(target, results.begin()->endpoint(), datagram);
        });
  }

  void SendTo(const OscTarget& target, const udp::endpoint& endpoint,
              const std::shared_ptr<const std::vector<std::uint8_t>>& datagram) {
    udp::socket& socket = endpoint.address().is_v4() ? udp4_ : udp6_;
    ErrorCode error;
    if (!socket.is_open()) socket.open(endpoint.protocol(), error);
    const std::string name = (target.host.find(':') != std::string::npos ? "[" + target.host + "]"
                                                                           : target.host) +
                             ":" + std::to_string(target.port);
    if (error) {
      Failed(name, Reason(error));
      return;
    }
    socket.async_send_to(net::buffer(*datagram), endpoint,
                         [this, datagram, name](const ErrorCode& sent, std::size_t) {
                           if (sent) {
                             Failed(name, Reason(sent));
                           } else {
                             ++owner_.delivered_;
                           }
                         });
  }

  void Failed(const std::string& target, const std::string& reason) {
    {
      std::lock_guard<std::mutex> lock(failureMutex_);
      lastFailure_ = "事件发送失败：" + target + "：" + reason;
    }
    ++owner_.failures_;
  }

  EventSender& owner_;
  const EventSenderOptions options_;
  net::io_context io_;
  net::executor_work_guard<net::io_context::executor_type> work_;
  std::vector<OscTarget> osc_;
  udp::socket udp4_;
  udp::socket udp6_;
  std::vector<std::unique_ptr<HttpWorker>> http_;
  std::mutex inboxMutex_;
  std::deque<EventFigures> inbox_;
  mutable std::mutex failureMutex_;
  std::string lastFailure_;
  std::thread thread_;
};

EventSender::EventSender(EventTargetLists targets, EventSenderOptions options)
    : engine_(std::make_unique<Engine>(*this, std::move(targets), options)) {}

EventSender::~EventSender() { engine_.reset(); }

void EventSender::Send(EventFigures figures) { engine_->Send(std::move(figures)); }

std::string EventSender::LastFailure() const { return engine_->LastFailure(); }

}  // namespace vantrel::osc
