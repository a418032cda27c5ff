#include "remote/connection_budget.h"

namespace vantrel::remote {

ConnectionBudget::Admission ConnectionBudget::Admit(std::string_view address, bool loopback) {
  Admission admission;
  if (!loopback && From(address) >= limits_.perAddress) return admission;
  const int requests = Requests();
  if (requests >= limits_.places + limits_.reserve) {
    admission.cut = Oldest(State::Reading, !loopback);
    if (!admission.cut) return admission;
    entries_.erase(*admission.cut);
    admission.reserved = true;
  } else {
    admission.reserved = requests >= limits_.places;
  }
  admission.accepted = true;
  admission.id = nextId_++;
  entries_[admission.id] = Entry{std::string(address), loopback, State::Reading, ++clock_};
  return admission;
}

void ConnectionBudget::Reading(Id id) {
  const auto found = entries_.find(id);
  if (found == entries_.end() || found->second.state == State::Feed) return;
  found->second.state = State::Reading;
  found->second.since = ++clock_;
}

void ConnectionBudget::Busy(Id id) {
  const auto found = entries_.find(id);
  if (found == entries_.end() || found->second.state == State::Feed) return;
  found->second.state = State::Busy;
}

ConnectionBudget::FeedAdmission ConnectionBudget::BecomeFeed(Id id) {
  FeedAdmission admission;
  const auto found = entries_.find(id);
  if (found == entries_.end()) return admission;
  if (found->second.state == State::Feed) {
    admission.accepted = true;
    return admission;
  }
  if (Feeds() >= limits_.feeds) {
    const bool loopback = found->second.loopback;
    admission.cut = Oldest(State::Feed, true);
    if (!admission.cut && loopback) admission.cut = Oldest(State::Feed, false);
    if (!admission.cut) return admission;
    entries_.erase(*admission.cut);
  }
  found->second.state = State::Feed;
  found->second.since = ++clock_;
  admission.accepted = true;
  return admission;
}

void ConnectionBudget::Heard(Id id) {
  const auto found = entries_.find(id);
  if (found != entries_.end() && found->second.state == State::Feed) found->second.since = ++clock_;
}

void ConnectionBudget::Remove(Id id) { entries_.erase(id); }

int ConnectionBudget::Feeds() const {
  int feeds = 0;
  for (const auto& [id, entry] : entries_) feeds += entry.state == State::Feed;
  return feeds;
}

int ConnectionBudget::From(std::string_view address) const {
  int count = 0;
  for (const auto& [id, entry] : entries_) count += entry.address == address;
  return count;
}

std::optional<ConnectionBudget::Id> ConnectionBudget::Oldest(State state, bool remoteOnly) const {
  std::optional<Id> oldest;
  std::uint64_t since = 0;
  for (const auto& [id, entry] : entries_) {
    if (entry.state != state || (remoteOnly && entry.loopback)) continue;
    if (!oldest || entry.since < since) {
      oldest = id;
      since = entry.since;
    }
  }
  return oldest;
}

}  // namespace vantrel::remote
