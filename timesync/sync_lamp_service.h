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
  explicit SyncLampService(HWND notify, std::vector<NtpServer> servers = BuiltInServers());

  // On every tick of the clock: takes the result of a finished query, starts
  // the next query when one is due while the lamp is `on`, and says what the
  // lamp shows. Never waits for a query.
  LampState Tick(bool on);

  // Called by Tick with each answer a query got.
  std::function<void(const NtpSample&)> onAnswer;

 private:
  HWND notify_;
  NtpService service_;
  SyncLampSchedule schedule_;
  SyncLampHistory history_;
  std::mt19937_64 random_;
};

}  // namespace vantrel
