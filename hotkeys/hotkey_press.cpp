#include "hotkeys/hotkey_press.h"

namespace vantrel {

bool HotkeyPress::OnMessage(std::uint32_t timeMs, bool keyDown) {
  // Unsigned subtraction measures the gap across the tick's wrap-around.
  const bool press =
      !held_ || timeMs - lastMessageMs_ > kLongestRepeatGapMs || (!keyDown && !polledSinceMessage_);
  held_ = true;
  polledSinceMessage_ = false;
  lastMessageMs_ = timeMs;
  return press;
}

void HotkeyPress::OnPoll(bool keyDown) {
  if (!held_) return;
  if (keyDown) {
    polledSinceMessage_ = true;
  } else {
    held_ = false;
  }
}

}  // namespace vantrel
