#pragma once
// What the window thread makes of a change from the control port, and the
// function that receives it there. Portable: the server hands changes over
// through whatever its owner gives it (on Windows the Mailbox).

#include <functional>
#include <optional>
#include <string>

#include "rundown/rundown.h"

namespace vantrel::remote {

// What the window thread made of a change.
struct ChangeReply {
  int status = 200;   // 200, or the HTTP status of the failure
  std::string error;  // what failed, when status is not 200
  // A rundown refused for one of its lines (reason GBK, as the program's texts).
  std::optional<rundown::LineProblem> problem = std::nullopt;
};

// Receives the reply on the window thread; it must not wait for anything.
// What the server puts in it owns nothing of the server: it may be called or
// destroyed on any thread at any time, before or after the server is gone.
using ChangeDone = std::function<void(ChangeReply)>;

}  // namespace vantrel::remote
