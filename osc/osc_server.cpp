// Everything here runs on the receiver's own thread, except Start, Stop, the
// counts and the replies (which come on the window thread).

#include "osc/osc_server.h"

#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "osc/osc_codec.h"
#include "osc/osc_commands.h"

namespace vantrel::osc {

namespace {

namespace net = boost::asio;
using udp = net::ip::udp;
using ErrorCode = boost::system::error_code;

// How long the receiver rests after a failed receive other than a datagram
// too large, so that an error that lasts cannot keep the thread spinning.
constexpr std::chrono::milliseconds kErrorPause{10};
// The socket's own queue: room for a burst of small datagrams while the
// thread reads.
constexpr int kSocketBufferBytes = 256 * 1024;

IpAddress AddressOf(const net::ip::address& address) {
  IpAddress result;
  if (address.is_v4()) {
    const net::ip::address_v4::bytes_type bytes = address.to_v4().to_bytes();
    result.v4 = true;
    for (std::size_t i = 0; i < bytes.size(); ++i) result.bytes[i] = bytes[i];
    return result;
  }
  const net::ip::address_v6 v6 = address.to_v6();
  const net::ip::address_v6::bytes_type bytes = v6.to_bytes();
  if (v6.is_v4_mapped()) {
    result.v4 = true;
    for (std::size_t i = 0; i < 4; ++i) result.bytes[i] = bytes[12 + i];
    return result;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) result.bytes[i] = bytes[i];
  return result;
}

// The counts, shared with the changes in flight: these may outlive the
// receiver (a letter still queued for the window thread).
struct Tally {
  std::atomic<std::uint64_t> datagrams{0};
  std::atomic<std::uint64_t> ignoredSenders{0};
  std::atomic<std::uint64_t> badPackets{0};
  std::atomic<std::uint64_t> oversized{0};
  std::atomic<std::uint64_t> refused{0};
  std::atomic<std::uint64_t> releases{0};
  std::atomic<std::uint64_t> dropped{0};
  std::atomic<std::uint64_t> handedOver{0};
  std::atomic<std::uint64_t> carriedOut{0};
  std::atomic<std::uint64_t> failed{0};
  std::atomic<int> inFlight{0};
};

// A change's place among those in flight: given back when the last copy of
// its reply function goes, whether the reply came or the change was dropped.
class Place {
 public:
  explicit Place(std::shared_ptr<Tally> tally) : tally_(std::move(tally)) {}
  ~Place() { tally_->inFlight.fetch_sub(1); }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  Tally& Counts() const { return *tally_; }

 private:
  std::shared_ptr<Tally> tally_;
};

}  // namespace

struct OscServer::Impl {
  explicit Impl(ChangeSender sendChange) : send(std::move(sendChange)) {}

  void Receive() {
    socket.async_receive_from(net::buffer(buffer.data(), buffer.size()), peer,
                              [this](const ErrorCode& ec, std::size_t size) {
                                if (ec == net::error::operation_aborted || !socket.is_open()) {
                                  return;
                                }
                                OnReceived(ec, size);
                              });
  }

  void OnReceived(const ErrorCode& ec, std::size_t size) {
    // Whatever one datagram does, the next is read.
    try {
      if (!ec) {
        OnDatagram(size);
      } else if (ec == net::error::message_size) {
        // Larger than the buffer (where the system says so rather than
        // cutting it off): dropped unread.
        tally->datagrams.fetch_add(1);
        if (!Allowed()) {
          tally->ignoredSenders.fetch_add(1);
        } else {
          tally->oversized.fetch_add(1);
          tally->badPackets.fetch_add(1);
        }
      }
    } catch (...) {
    }
    if (ec && ec != net::error::message_size) {
      pause.expires_after(kErrorPause);
      pause.async_wait([this](const ErrorCode& waited) {
        if (!waited && socket.is_open()) Receive();
      });
      return;
    }
    Receive();
  }

  bool Allowed() const { return SenderAllowed(options.senders, AddressOf(peer.address())); }

  void OnDatagram(std::size_t size) {
    tally->datagrams.fetch_add(1);
    if (!Allowed()) {
      tally->ignoredSenders.fetch_add(1);
      return;
    }
    // A datagram that fills the buffer may have been cut off to fit.
    if (size >= buffer.size() || size > kMaxPacketBytes) {
      tally->oversized.fetch_add(1);
      tally->badPackets.fetch_add(1);
      return;
    }
    const DecodedPacket decoded = DecodePacket(std::span<const std::uint8_t>(buffer.data(), size));
    if (!decoded.ok) {
      tally->badPackets.fetch_add(1);
      return;
    }
    for (const Message& message : decoded.messages) {
      const OscChange change = OscToChange(message);
      if (change.release) {
        tally->releases.fetch_add(1);
      } else if (!change.change) {
        tally->refused.fetch_add(1);
      } else {
        HandOver(*change.change);
      }
    }
  }

  void HandOver(const remote::Change& change) {
    if (!send || tally->inFlight.load() >= options.maxInFlight) {
      tally->dropped.fetch_add(1);
      return;
    }
    tally->inFlight.fetch_add(1);
    tally->handedOver.fetch_add(1);
    // The reply function holds the place and the counts, nothing else.
    auto place = std::make_shared<Place>(tally);
    remote::ChangeDone done = [place](remote::ChangeReply reply) {
      (reply.status == 200 ? place->Counts().carriedOut : place->Counts().failed).fetch_add(1);
    };
    place.reset();
    bool posted = false;
    try {
      posted = send(change, std::move(done));
    } catch (...) {
      posted = false;
    }
    if (!posted) {
      tally->handedOver.fetch_sub(1);
      tally->dropped.fetch_add(1);
    }
  }

  ChangeSender send;
  OscServerOptions options;
  std::shared_ptr<Tally> tally = std::make_shared<Tally>();
  net::io_context io{1};
  udp::socket socket{io};
  net::steady_timer pause{io};
  udp::endpoint peer;
  std::vector<std::uint8_t> buffer;
  std::atomic<std::uint16_t> port{0};
  std::thread thread;
};

OscServer::OscServer(ChangeSender send) : impl_(std::make_unique<Impl>(std::move(send))) {}

OscServer::~OscServer() { Stop(); }

bool OscServer::Start(const OscServerOptions& options, std::string& error, int* systemError) {
  if (impl_->thread.joinable()) return true;
  impl_->options = options;
  if (impl_->options.maxInFlight < 0) impl_->options.maxInFlight = 0;
  impl_->buffer.assign(options.receiveBuffer ? options.receiveBuffer : kReceiveBufferBytes, 0);
  const udp::endpoint endpoint(options.lan ? net::ip::address(net::ip::address_v4::any())
                                           : net::ip::address(net::ip::address_v4::loopback()),
                               options.port);
  ErrorCode ec;
  udp::socket socket(impl_->io);
  socket.open(endpoint.protocol(), ec);
#ifdef _WIN32
  if (!ec) {
    // No other program may take the port alongside.
    ErrorCode ignored;
    socket.set_option(net::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true),
                      ignored);
  }
#endif
  if (!ec) socket.bind(endpoint, ec);
  if (ec) {
    error = ec.message();
    if (systemError) *systemError = ec.value();
    return false;
  }
  ErrorCode ignored;
  socket.set_option(net::socket_base::receive_buffer_size(kSocketBufferBytes), ignored);
  impl_->port = socket.local_endpoint(ignored).port();
  impl_->socket = std::move(socket);
  impl_->io.restart();
  impl_->Receive();
  impl_->thread = std::thread([impl = impl_.get()] {
    // A handler that throws must not end the receiver: the loop runs on.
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

void OscServer::Stop() {
  if (!impl_ || !impl_->thread.joinable()) return;
  impl_->io.stop();
  impl_->thread.join();
  // The thread is gone: the socket is closed here, so the port is free once
  // Stop returns.
  ErrorCode ignored;
  impl_->pause.cancel();
  impl_->socket.close(ignored);
}

std::uint16_t OscServer::Port() const { return impl_->port.load(); }

OscCounts OscServer::Counts() const {
  const Tally& tally = *impl_->tally;
  OscCounts counts;
  counts.datagrams = tally.datagrams.load();
  counts.ignoredSenders = tally.ignoredSenders.load();
  counts.badPackets = tally.badPackets.load();
  counts.oversized = tally.oversized.load();
  counts.refused = tally.refused.load();
  counts.releases = tally.releases.load();
  counts.dropped = tally.dropped.load();
  counts.handedOver = tally.handedOver.load();
  counts.carriedOut = tally.carriedOut.load();
  counts.failed = tally.failed.load();
  return counts;
}

int OscServer::InFlight() const { return impl_->tally->inFlight.load(); }

}  // namespace vantrel::osc
