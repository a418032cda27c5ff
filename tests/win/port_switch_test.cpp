// The control port's switch: the port opened, moved and closed on a worker
// thread, the outcome handed back to the window thread; a port another
// socket holds reported with the system's error; changes asked for while one
// runs merged, the last one winning.

#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>

#include <atomic>
#include <optional>
#include <vector>

#include "clock/system_zones.h"
#include "remote/port_switch_win.h"

namespace vantrel::remote {
namespace {

const SystemZoneConversions kZones;

class Winsock {
 public:
  Winsock() {
    WSADATA data;
    ok_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~Winsock() {
    if (ok_) WSACleanup();
  }
  Winsock(const Winsock&) = delete;
  Winsock& operator=(const Winsock&) = delete;

 private:
  bool ok_ = false;
};

// A listening socket on 127.0.0.1; port 0 takes a free one.
SOCKET Listen(std::uint16_t port) {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(s, 4) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

std::uint16_t PortOf(SOCKET s) {
  sockaddr_in address{};
  int size = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

// A port nothing listens on now.
std::uint16_t FreePort() {
  const SOCKET s = Listen(0);
  const std::uint16_t port = PortOf(s);
  closesocket(s);
  return port;
}

// Whether something accepts connections at 127.0.0.1:port.
bool Accepts(std::uint16_t port) {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool connected =
      connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  closesocket(s);
  return connected;
}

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

struct SwitchTest : ::testing::Test {
  SwitchTest() {
    toggle.onDone = [this](const PortSwitch::Outcome& outcome) {
      EXPECT_EQ(GetCurrentThreadId(), windowThread);
      outcomes.push_back(outcome);
      landed = true;
    };
  }

  // A server on `port`, made on whatever thread calls it.
  PortSwitch::Request At(std::uint16_t port) {
    PortSwitch::Maker make = [this] {
      makerThreads.push_back(GetCurrentThreadId());
      return std::make_unique<ControlServer>([] { return std::shared_ptr<const ClockSnapshot>(); },
                                             [](const Change&, ChangeDone) { return false; },
                                             ReadLocalStamp, kZones);
    };
    return {ServerOptions{false, port, "token", ""}, std::move(make)};
  }

  // Applies `request` and waits for its outcome.
  PortSwitch::Outcome ApplyAndWait(std::optional<PortSwitch::Request> request) {
    landed = false;
    outcomes.clear();
    toggle.Apply(std::move(request));
    EXPECT_TRUE(toggle.Changing());
    EXPECT_EQ(toggle.Server(), nullptr);
    EXPECT_TRUE(PumpUntil(landed, 10000));
    EXPECT_EQ(outcomes.size(), 1u);
    return outcomes.empty() ? PortSwitch::Outcome{} : outcomes.back();
  }

  Winsock winsock;
  const DWORD windowThread = GetCurrentThreadId();
  std::vector<DWORD> makerThreads;  // written by the worker, read after it ended
  std::vector<PortSwitch::Outcome> outcomes;
  std::atomic<bool> landed = false;
  PortSwitch toggle;
};

TEST_F(SwitchTest, OpensMovesAndClosesThePortOnAnotherThread) {
  const std::uint16_t first = FreePort();
  const std::uint16_t second = FreePort();
  ASSERT_NE(first, second);

  PortSwitch::Outcome outcome = ApplyAndWait(At(first));
  EXPECT_TRUE(outcome.open && outcome.wanted);
  EXPECT_EQ(outcome.port, first);
  EXPECT_NE(toggle.Server(), nullptr);
  EXPECT_FALSE(toggle.Changing());
  EXPECT_TRUE(Accepts(first));

  outcome = ApplyAndWait(At(second));
  EXPECT_TRUE(outcome.open);
  EXPECT_EQ(outcome.port, second);
  EXPECT_TRUE(Accepts(second));
  EXPECT_FALSE(Accepts(first));

  outcome = ApplyAndWait(std::nullopt);
  EXPECT_FALSE(outcome.open);
  EXPECT_FALSE(outcome.wanted);
  EXPECT_EQ(toggle.Server(), nullptr);
  EXPECT_FALSE(Accepts(second));

  ASSERT_EQ(makerThreads.size(), 2u);
  for (const DWORD thread : makerThreads) EXPECT_NE(thread, windowThread);
}

TEST_F(SwitchTest, APortHeldElsewhereIsReportedWithTheSystemsError) {
  const SOCKET holder = Listen(0);
  ASSERT_NE(holder, INVALID_SOCKET);
  const std::uint16_t held = PortOf(holder);
  const PortSwitch::Outcome outcome = ApplyAndWait(At(held));
  EXPECT_FALSE(outcome.open);
  EXPECT_TRUE(outcome.wanted);
  EXPECT_EQ(outcome.port, held);
  EXPECT_EQ(outcome.systemError, WSAEADDRINUSE) << outcome.error;
  EXPECT_FALSE(outcome.error.empty());
  EXPECT_EQ(toggle.Server(), nullptr);
  closesocket(holder);

  // Free again: the same port opens at the next change.
  EXPECT_TRUE(ApplyAndWait(At(held)).open);
  EXPECT_TRUE(Accepts(held));
}

TEST_F(SwitchTest, ChangesAskedForMeanwhileAreMergedTheLastWinning) {
  const std::uint16_t ports[] = {FreePort(), FreePort(), FreePort()};
  landed = false;
  for (const std::uint16_t port : ports) toggle.Apply(At(port));
  ASSERT_TRUE(PumpUntil(landed, 10000));
  // The first change was under way; the second gave way to the third.
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].open);
  EXPECT_EQ(outcomes[0].port, ports[2]);
  EXPECT_EQ(makerThreads.size(), 2u);
  EXPECT_TRUE(Accepts(ports[2]));
  EXPECT_FALSE(Accepts(ports[0]));
  EXPECT_FALSE(Accepts(ports[1]));
  // Nothing more lands later.
  landed = false;
  EXPECT_FALSE(PumpUntil(landed, 300));
}

TEST_F(SwitchTest, CloseWaitsForAChangeUnderWayAndClosesThePort) {
  const std::uint16_t port = FreePort();
  landed = false;
  toggle.Apply(At(port));
  toggle.Close();
  EXPECT_FALSE(toggle.Changing());
  EXPECT_EQ(toggle.Server(), nullptr);
  EXPECT_FALSE(Accepts(port));
  // The outcome of a change cut short by Close is never told.
  EXPECT_FALSE(PumpUntil(landed, 300));
}

}  // namespace
}  // namespace vantrel::remote
