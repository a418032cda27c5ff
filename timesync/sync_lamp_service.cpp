#include "timesync/sync_lamp_service.h"

#include <optional>
#include <utility>

namespace vantrel {

SyncLampService::SyncLampService(HWND notify, std::vector<NtpServer> servers)
    : notify_(notify),
      service_(std::move(servers)),
      random_(GetTickCount64() ^ (std::uint64_t{GetCurrentProcessId()} << 32)) {}

LampState SyncLampService::Tick(bool on) {
  const std::uint64_t now = GetTickCount64();
  if (const std::optional<NtpResult> result = service_.TakeResult()) {
    history_.QueryEnded(now,
                        result->answered ? std::optional<NtpSample>(result->sample) : std::nullopt);
    if (result->answered && onAnswer) onAnswer(result->sample);
  }
  if (schedule_.Due(now, on) && service_.StartQuery(notify_, WM_NULL)) {
    std::uniform_real_distribution<double> spread(-1.0, 1.0);
    schedule_.QueryStarted(now, spread(random_));
  }
  return history_.StateAt(now);
}

}  // namespace vantrel
