#pragma once
// Sends the program's events (clock_events.h) to the targets of 事件OSC and
// 事件HTTP, on a thread of its own (Asio): the window thread hands an event
// over and returns at once. Portable; the Windows program and the native
// sanitizer tests (tests/sanitize) build it.
//
// Each target is served on its own: an OSC datagram goes out as soon as the
// event arrives; each HTTP URL has its own queue and one request under way at
// a time, given `timeout` from connecting to the end of the answer. A target
// that is down, refuses or never answers holds up only its own queue. Queues
// are bounded (queueLimit): beyond it the oldest event is dropped and counted.
// A failure (no connection, no answer in time, an answer other than 2xx, a
// datagram not sent) is counted and kept as a text for the page.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "osc/clock_events.h"
#include "osc/event_targets.h"

namespace vantrel::osc {

struct EventTargetLists {
  std::vector<OscTarget> osc;
  std::vector<HttpTarget> http;
};

struct EventSenderOptions {
  std::chrono::milliseconds timeout{2000};
  std::size_t queueLimit = 64;
};

class EventSender {
 public:
  explicit EventSender(EventTargetLists targets, EventSenderOptions options = {});
  // Stops at once: requests under way are cut off, what is queued is dropped.
  ~EventSender();
  EventSender(const EventSender&) = delete;
  EventSender& operator=(const EventSender&) = delete;

  // Any thread; never waits for the network (a short lock of the hand-over queue).
  void Send(EventFigures figures);

  // Events dropped because a queue was full (the hand-over or a URL's).
  std::uint64_t Dropped() const { return dropped_.load(); }
  // Failures so far, and the text of the last (GBK): "事件发送失败：TARGET：REASON".
  std::uint64_t Failures() const { return failures_.load(); }
  std::string LastFailure() const;
  // Requests and datagrams that went out and (HTTP) were answered with 2xx.
  std::uint64_t Delivered() const { return delivered_.load(); }

 private:
  struct Engine;
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<std::uint64_t> failures_{0};
  std::atomic<std::uint64_t> delivered_{0};
  std::unique_ptr<Engine> engine_;
};

}  // namespace vantrel::osc
