#pragma once
// The sync lamp's queries: the NTP client asked in the background, at
// start-up and then every 15 minutes, and what the lamp shows. It never sets
// the PC clock.

#include <winsock2.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "timesync/ntp_client.h"
#include "timesync/sync_lamp.h"

namespace vantrel {

class SyncLampService {
 public:
  // A finished query posts WM_NULL to `notify` (the clock window), which does
  // nothing: the result is taken at the next Tick.
  // The monotonic clock in milliseconds (GetTickCount64 when none is given).
  using TickSource = std::function<std::uint64_t()>;

  explicit SyncLampService(HWND notify, std::vector<NtpServer> servers = BuiltInServers(),
                           TickSource ticks = {});

  // On every tick of the clock: takes the result of a finished query, starts
  // the next query when one is due while the lamp is `on`, and says what the
  // lamp shows. Never waits for a query.
  LampState Tick(bool on);
  // The PC clock was stepped: grey until the next query has ended; that query
  // starts as soon as the 64-second rule allows, and a query under way now
  // (measured across the step) is not taken.
  void ClockChanged();

  // Called by Tick with each answer a query got.
  std::function<void(const NtpSample&)> onAnswer;

 private:
  std::uint64_t Now() const;

  HWND notify_;
  TickSource ticks_;
  NtpService service_;
  SyncLampSchedule schedule_;
  SyncLampHistory history_;
  std::mt19937_64 random_;
  bool awaiting_ = false;     // a query started, its result not yet taken
  bool dropAwaited_ = false;  // that query ran across a clock change
};

}  // namespace vantrel
