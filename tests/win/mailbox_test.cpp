// The control port's mailbox: changes posted from another thread are carried
// out on the window thread, and their replies handed back there.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "remote/mailbox_win.h"

namespace vantrel::remote {
namespace {

// Runs the window thread's messages until `done` holds, at most `limitMs`.
bool PumpUntil(const std::atomic<bool>& done, DWORD limitMs) {
  const ULONGLONG until = GetTickCount64() + limitMs;
  MSG msg;
  while (!done.load()) {
    if (GetTickCount64() > until) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  return true;
}

TEST(MailboxTest, CarriesOutChangesOnTheWindowThreadInOrder) {
  const DWORD windowThread = GetCurrentThreadId();
  std::vector<Route> carriedOut;
  Mailbox mailbox;
  ASSERT_TRUE(mailbox.Create([&](const Change& change) {
    EXPECT_EQ(GetCurrentThreadId(), windowThread);
    carriedOut.push_back(change.route);
    if (change.route == Route::Length) return ChangeReply{500, "not saved"};
    return ChangeReply{};
  }));
  std::vector<ChangeReply> replies;
  std::atomic<bool> allPosted = false;
  std::atomic<bool> done = false;
  std::thread server([&] {
    for (const Route route : {Route::ClockHide, Route::Length, Route::ClockShow}) {
      Change change;
      change.route = route;
      EXPECT_TRUE(mailbox.Post(change, [&, windowThread](ChangeReply reply) {
        EXPECT_EQ(GetCurrentThreadId(), windowThread);
        replies.push_back(reply);
        if (replies.size() == 3) done = true;
      }));
    }
    allPosted = true;
  });
  server.join();
  EXPECT_TRUE(PumpUntil(done, 5000));
  EXPECT_TRUE(allPosted);
  ASSERT_EQ(carriedOut, (std::vector<Route>{Route::ClockHide, Route::Length, Route::ClockShow}));
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0].status, 200);
  EXPECT_EQ(replies[1].status, 500);
  EXPECT_EQ(replies[1].error, "not saved");
  EXPECT_EQ(replies[2].status, 200);
}

TEST(MailboxTest, NothingIsCarriedOutAfterDestroy) {
  int carriedOut = 0;
  int answered = 0;
  Mailbox mailbox;
  ASSERT_TRUE(mailbox.Create([&](const Change&) {
    ++carriedOut;
    return ChangeReply{};
  }));
  // Queued, never delivered: dropped with the window, unanswered.
  EXPECT_TRUE(mailbox.Post(Change{}, [&](ChangeReply) { ++answered; }));
  mailbox.Destroy();
  EXPECT_FALSE(mailbox.Post(Change{}, [&](ChangeReply) { ++answered; }));
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(carriedOut, 0);
  EXPECT_EQ(answered, 0);
}

TEST(MailboxTest, AHandlerThatThrowsAnswers500) {
  Mailbox mailbox;
  ASSERT_TRUE(mailbox.Create([](const Change&) -> ChangeReply { throw std::runtime_error("x"); }));
  std::atomic<bool> done = false;
  ChangeReply reply;
  ASSERT_TRUE(mailbox.Post(Change{}, [&](ChangeReply r) {
    reply = r;
    done = true;
  }));
  ASSERT_TRUE(PumpUntil(done, 5000));
  EXPECT_EQ(reply.status, 500);
}

// A change whose reply waits for other work (a rundown written on the writer
// thread): the handler keeps `done` and answers later, on the window thread.
TEST(MailboxTest, ADeferredHandlerAnswersLaterOnTheWindowThread) {
  const DWORD windowThread = GetCurrentThreadId();
  ChangeDone kept;
  Mailbox mailbox;
  ASSERT_TRUE(mailbox.CreateDeferred([&](const Change& change, ChangeDone done) {
    EXPECT_EQ(GetCurrentThreadId(), windowThread);
    if (change.route == Route::RundownSave) {
      kept = std::move(done);
    } else {
      done({});
    }
  }));
  std::vector<Route> replies;
  std::atomic<int> answered = 0;
  std::atomic<bool> all = false;
  std::thread server([&] {
    for (const Route route : {Route::RundownSave, Route::ClockShow}) {
      Change change;
      change.route = route;
      EXPECT_TRUE(mailbox.Post(change, [&, route, windowThread](ChangeReply reply) {
        EXPECT_EQ(GetCurrentThreadId(), windowThread);
        EXPECT_EQ(reply.status, route == Route::RundownSave ? 500 : 200);
        replies.push_back(route);
        if (++answered == 2) all = true;
      }));
    }
  });
  server.join();
  // The second change is answered while the first waits.
  MSG msg;
  const ULONGLONG until = GetTickCount64() + 5000;
  while (!(kept && answered == 1) && GetTickCount64() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  ASSERT_TRUE(kept);
  ASSERT_EQ(answered.load(), 1);
  EXPECT_EQ(replies, std::vector<Route>{Route::ClockShow});
  // The write is done (here: failed): the kept reply goes out, once.
  ChangeDone reply = kept;
  reply({500, "not written"});
  kept({200, ""});
  EXPECT_TRUE(all);
  EXPECT_EQ(answered.load(), 2);
  EXPECT_EQ(replies, (std::vector<Route>{Route::ClockShow, Route::RundownSave}));
}

}  // namespace
}  // namespace vantrel::remote
