#pragma once
// How the control port shares its connections out, so that no crowd of
// clients can lock the operator out. Portable: the server asks it at each
// step of a connection and carries out what it decides.
//
// Every connection is in one of three states: reading a request (its first,
// or the next on a kept-alive connection: it has up to kIdleSeconds for that),
// busy (a whole request being answered, a change waiting for the clock) or a
// feed (a WebSocket client). The limits, all at once:
//   - HTTP connections (reading or busy): `places` for anyone; beyond them
//     `reserve` more places kept back, which serve only a client on loopback
//     or a change carrying the right token (anything else taken into them is
//     answered 503 once its request has arrived, and closed);
//   - with every place and the reserve held, a newcomer takes the place of the
//     connection that has been reading its request the longest (half-sent
//     requests are what crowds the port; a request that arrived whole is never
//     cut); a newcomer from another machine only ever takes the place of
//     another machine's connection. The newcomer counts as reserved;
//   - feeds: `feeds` at a time; one more closes the feed heard from least
//     recently (a view sends a time probe every second, so a live view is
//     never the one), for a newcomer from another machine only among other
//     machines' feeds, for one on loopback those first;
//   - from any one address other than loopback, `perAddress` connections of
//     every kind; beyond them a new connection is closed at once.
// So at most places + reserve + feeds sockets are open (192 by default), and
// a client on loopback, or the operator's change with the token, always finds
// a place: a free one, a kept-back one, or a half-sent request's.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::remote {

struct BudgetLimits {
  int places = 96;
  int reserve = 32;
  int feeds = 64;
  int perAddress = 16;
};

// The hard cap: no more sockets than this are ever open.
constexpr int HardCap(const BudgetLimits& limits) {
  return limits.places + limits.reserve + limits.feeds;
}

// Whether a connection taken into the kept-back places may be served: only
// one from loopback, or a change carrying the right token.
constexpr bool ReservedMayServe(bool loopback, bool changeWithToken) {
  return loopback || changeWithToken;
}

class ConnectionBudget {
 public:
  using Id = std::uint64_t;

  explicit ConnectionBudget(BudgetLimits limits = {}) : limits_(limits) {}

  struct Admission {
    bool accepted = false;
    Id id = 0;              // the new connection's, when accepted
    bool reserved = false;  // in a kept-back place: ReservedMayServe decides
    std::optional<Id> cut;  // a connection reading its request, to close for it
  };
  // A new connection from `address` (a text that tells addresses apart),
  // reading its first request.
  Admission Admit(std::string_view address, bool loopback);

  // The connection waits for (the rest of) a request.
  void Reading(Id id);
  // The connection's request arrived whole.
  void Busy(Id id);

  struct FeedAdmission {
    bool accepted = false;
    std::optional<Id> cut;  // the feed to close for it
  };
  // The connection asks to become a feed.
  FeedAdmission BecomeFeed(Id id);
  // A feed's client sent a message.
  void Heard(Id id);

  // The connection is gone (closed, or cut). Unknown ids are ignored.
  void Remove(Id id);

  int Connections() const { return static_cast<int>(entries_.size()); }
  int Feeds() const;
  int Requests() const { return Connections() - Feeds(); }
  int From(std::string_view address) const;
  bool Known(Id id) const { return entries_.count(id) != 0; }
  const BudgetLimits& Limits() const { return limits_; }

 private:
  enum class State { Reading, Busy, Feed };
  struct Entry {
    std::string address;
    bool loopback = false;
    State state = State::Reading;
    std::uint64_t since = 0;  // when it began reading, or was last heard as a feed
  };
  // The longest-waiting entry in `state`, among other machines' only when
  // `remoteOnly`.
  std::optional<Id> Oldest(State state, bool remoteOnly) const;

  BudgetLimits limits_;
  std::map<Id, Entry> entries_;
  Id nextId_ = 1;
  std::uint64_t clock_ = 0;  // counts events: orders them without reading a clock
};

}  // namespace vantrel::remote
