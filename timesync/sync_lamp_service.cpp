#include "timesync/sync_lamp_service.h"

#include <optional>
#include <utility>

namespace vantrel {

SyncLampService::SyncLampService(HWND notify, std::vector<NtpServer> servers, TickSource ticks)
    : notify_(notify),
      ticks_(std::move(ticks)),
      service_(std::move(servers)),
      random_(GetTickCount64() ^ (std::uint64_t{GetCurrentProcessId()} << 32)) {}

std::uint64_t SyncLampService::Now() const { return ticks_ ? ticks_() : GetTickCount64(); }

LampState SyncLampService::Tick(bool on) {
  const std::uint64_t now = Now();
  if (const std::optional<NtpResult> result = service_.TakeResult()) {
    awaiting_ = false;
    if (dropAwaited_) {
      // Measured across a step of the PC clock: its offset says nothing now.
      dropAwaited_ = false;
    } else {
      history_.QueryEnded(
          now, result->answered ? std::optional<NtpSample>(result->sample) : std::nullopt);
      if (result->answered && onAnswer) onAnswer(result->sample);
    }
  }
  if (schedule_.Due(now, on) && service_.StartQuery(notify_, WM_NULL)) {
    std::uniform_real_distribution<double> spread(-1.0, 1.0);
    schedule_.QueryStarted(now, spread(random_));
    awaiting_ = true;
  }
  return history_.StateAt(now);
}

void SyncLampService::ClockChanged() {
  history_.ClockChanged();
  schedule_.ClockChanged();
  dropAwaited_ = awaiting_;
}

}  // namespace vantrel
