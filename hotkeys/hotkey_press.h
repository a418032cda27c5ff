#pragma once
// Tells a held hotkey's repeats from new presses. The system sends a hotkey
// message again for every keyboard repeat while the combination is held (some
// systems ignore MOD_NOREPEAT), so only the first message after a release is
// a press. Portable: the hotkey service feeds it the messages, the key state
// and the polls of a held combination.
//
// All zero is the state of a combination that is not held, so the record may
// live in zero-filled memory and be copied byte for byte.

#include <cstdint>

namespace vantrel {

class HotkeyPress {
 public:
  // Repeats follow each other within the keyboard's repeat delay (at most one
  // second on Windows, a fraction of it between later repeats). Two messages
  // further apart than this have a release between them, whatever the key
  // state said in between.
  static constexpr std::uint32_t kLongestRepeatGapMs = 1500;

  // A hotkey message of the combination, sent at `timeMs` (a millisecond tick
  // that may wrap around), while its keys read `keyDown` now. True when it is
  // a press whose action runs; the combination is then held until a poll or a
  // later message finds it released. A held combination's message is a press
  // again when it comes after a long gap, or when its keys read released and
  // no poll has looked at them since the previous message (a release the polls
  // missed). Otherwise it is a repeat: false.
  bool OnMessage(std::uint32_t timeMs, bool keyDown);

  // A poll of a held combination's keys: released re-arms it.
  void OnPoll(bool keyDown);

  // Whether the combination's messages are repeats until it is released.
  bool Held() const { return held_; }

 private:
  bool held_ = false;
  bool polledSinceMessage_ = false;
  std::uint32_t lastMessageMs_ = 0;
};

}  // namespace vantrel
