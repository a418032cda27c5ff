// The control port's connection budget: places for anyone, places kept back
// for loopback and the token, half-sent requests giving up their place, feeds
// closed least recently heard first, a cap per remote address, a hard cap.

#include "remote/connection_budget.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::remote {
namespace {

constexpr BudgetLimits kSmall{4, 2, 3, 3};  // places, reserve, feeds, per address

struct AdmitCase {
  const char* name;
  int heldLoopback;  // connections held (reading) from loopback before
  int heldRemote;    // ... from other addresses, "10.0.0.N" one each
  int heldBusy;      // of the held, how many (the oldest) have a whole request
  bool loopback;     // the newcomer
  bool accepted;
  bool reserved;
  bool cuts;
};

TEST(ConnectionBudgetTest, AdmitsNewcomers) {
  const AdmitCase cases[] = {
      {"empty port", 0, 0, 0, false, true, false, false},
      {"places left", 0, 3, 0, false, true, false, false},
      {"places full: the reserve", 0, 4, 0, false, true, true, false},
      {"reserve full: a remote reader gives way", 0, 6, 0, false, true, true, true},
      {"loopback into the reserve", 4, 0, 0, true, true, true, false},
      {"loopback takes a reader's place", 6, 0, 0, true, true, true, true},
      {"remote never takes a loopback reader's place", 6, 0, 0, false, false, false, false},
      {"everyone busy: no place", 0, 6, 6, true, false, false, false},
      {"busy ones are kept, a reader gives way", 0, 6, 5, true, true, true, true},
  };
  for (const AdmitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectionBudget budget(kSmall);
    std::vector<ConnectionBudget::Id> held;
    for (int i = 0; i < c.heldLoopback; ++i) held.push_back(budget.Admit("127.0.0.1", true).id);
    for (int i = 0; i < c.heldRemote; ++i) {
      held.push_back(budget.Admit("10.0.0." + std::to_string(i), false).id);
    }
    for (int i = 0; i < c.heldBusy; ++i) budget.Busy(held[i]);
    const ConnectionBudget::Admission admission =
        budget.Admit(c.loopback ? "127.0.0.1" : "10.0.1.1", c.loopback);
    EXPECT_EQ(admission.accepted, c.accepted);
    EXPECT_EQ(admission.reserved, c.reserved);
    EXPECT_EQ(admission.cut.has_value(), c.cuts);
    if (admission.cut) {
      // The oldest reader: the first one not busy.
      EXPECT_EQ(*admission.cut, held[c.heldBusy]);
      EXPECT_FALSE(budget.Known(*admission.cut));
    }
    EXPECT_LE(budget.Requests(), kSmall.places + kSmall.reserve);
  }
}

TEST(ConnectionBudgetTest, TheReaderWaitingLongestGivesWay) {
  ConnectionBudget budget(kSmall);
  std::vector<ConnectionBudget::Id> held;
  for (int i = 0; i < 6; ++i) held.push_back(budget.Admit("127.0.0.1", true).id);
  // The first answered its request and waits for the next: it reads again
  // from now on, so the second has waited longest.
  budget.Busy(held[0]);
  budget.Reading(held[0]);
  const auto admission = budget.Admit("127.0.0.1", true);
  ASSERT_TRUE(admission.cut);
  EXPECT_EQ(*admission.cut, held[1]);
}

TEST(ConnectionBudgetTest, CapsEachRemoteAddressButNotLoopback) {
  ConnectionBudget budget(BudgetLimits{100, 10, 10, 3});
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(budget.Admit("10.0.0.7", false).accepted);
  EXPECT_FALSE(budget.Admit("10.0.0.7", false).accepted);
  EXPECT_TRUE(budget.Admit("10.0.0.8", false).accepted);
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(budget.Admit("127.0.0.1", true).accepted);
  // Feeds count toward the address too, and a closed one frees its place.
  ConnectionBudget feeds(BudgetLimits{100, 10, 10, 2});
  const auto first = feeds.Admit("10.0.0.7", false).id;
  ASSERT_TRUE(feeds.BecomeFeed(first).accepted);
  EXPECT_TRUE(feeds.Admit("10.0.0.7", false).accepted);
  EXPECT_FALSE(feeds.Admit("10.0.0.7", false).accepted);
  feeds.Remove(first);
  EXPECT_TRUE(feeds.Admit("10.0.0.7", false).accepted);
}

struct FeedCase {
  const char* name;
  std::vector<bool> feedsLoopback;  // the feeds held, oldest first
  std::vector<int> heard;           // indexes of feeds that sent a message since, in order
  bool loopback;                    // the newcomer
  bool accepted;
  std::optional<int> cut;  // index of the feed closed for it
};

TEST(ConnectionBudgetTest, ClosesTheFeedHeardFromLeastRecentlyWhenFull) {
  const FeedCase cases[] = {
      {"room left", {true, true}, {}, true, true, std::nullopt},
      {"full: the oldest silent one", {true, true, true}, {}, true, true, 0},
      {"full: the probing ones stay", {true, true, true}, {0, 1}, true, true, 2},
      {"full: heard order decides", {true, true, true}, {2, 0, 1}, true, true, 2},
      {"loopback newcomer: remote feeds first", {true, false, true}, {1}, true, true, 1},
      {"remote newcomer: only remote feeds", {true, false, true}, {}, false, true, 1},
      {"remote newcomer: no remote feed to close", {true, true, true}, {}, false, false,
       std::nullopt},
  };
  for (const FeedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectionBudget budget(BudgetLimits{10, 2, 3, 5});
    std::vector<ConnectionBudget::Id> feeds;
    for (std::size_t i = 0; i < c.feedsLoopback.size(); ++i) {
      const bool loopback = c.feedsLoopback[i];
      feeds.push_back(
          budget.Admit(loopback ? "127.0.0.1" : "10.0.0." + std::to_string(i), loopback).id);
      ASSERT_TRUE(budget.BecomeFeed(feeds.back()).accepted);
    }
    for (const int index : c.heard) budget.Heard(feeds[index]);
    const auto newcomer = budget.Admit(c.loopback ? "127.0.0.1" : "10.0.9.9", c.loopback);
    ASSERT_TRUE(newcomer.accepted);
    const ConnectionBudget::FeedAdmission admission = budget.BecomeFeed(newcomer.id);
    EXPECT_EQ(admission.accepted, c.accepted);
    ASSERT_EQ(admission.cut.has_value(), c.cut.has_value());
    if (c.cut) {
      EXPECT_EQ(*admission.cut, feeds[*c.cut]);
    }
    EXPECT_LE(budget.Feeds(), 3);
  }
}

// Whatever comes, no more than the hard cap is ever held.
TEST(ConnectionBudgetTest, NeverHoldsMoreThanTheHardCap) {
  ConnectionBudget budget(kSmall);
  for (int i = 0; i < 200; ++i) {
    const bool loopback = i % 3 == 0;
    const auto admission = budget.Admit(loopback ? "127.0.0.1" : "10.0.0." + std::to_string(i % 7),
                                        loopback);
    if (admission.accepted && i % 2 == 0) budget.BecomeFeed(admission.id);
    if (admission.accepted && i % 5 == 0) budget.Busy(admission.id);
    EXPECT_LE(budget.Connections(), HardCap(kSmall));
    EXPECT_LE(budget.Feeds(), kSmall.feeds);
  }
  EXPECT_EQ(HardCap(BudgetLimits{}), 192);
}

TEST(ConnectionBudgetTest, KeptBackPlacesServeOnlyLoopbackAndTheToken) {
  EXPECT_TRUE(ReservedMayServe(true, false));
  EXPECT_TRUE(ReservedMayServe(false, true));
  EXPECT_TRUE(ReservedMayServe(true, true));
  EXPECT_FALSE(ReservedMayServe(false, false));
}

}  // namespace
}  // namespace vantrel::remote
