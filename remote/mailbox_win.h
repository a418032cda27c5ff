#pragma once
// Hands the control port's changes to the window thread and their replies
// back. The server thread posts a request to a message-only window of the
// window thread and waits for the reply, never longer than a limit; the window
// thread never waits for the server. Modal loops (a message box, the
// arrangement window) deliver the requests too.

#include <windows.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "remote/control_api.h"

namespace vantrel::remote {

// What the window thread made of a change.
struct ChangeReply {
  int status = 200;   // 200, or the HTTP status of the failure
  std::string error;  // what failed, when status is not 200
};

class Mailbox {
 public:
  // Carries out a change on the window thread.
  using Handler = std::function<ChangeReply(const Change&)>;

  Mailbox() = default;
  ~Mailbox();
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;

  // On the window thread: creates the message-only window. False when it
  // could not be made.
  bool Create(Handler handler);
  void Destroy();

  // On any thread: posts `change` and waits for its reply up to `limit`. A
  // change that is not carried out within it gets 503; it may still be
  // carried out later, and its reply is then dropped.
  ChangeReply Send(const Change& change, std::chrono::milliseconds limit) const;

 private:
  struct Letter {
    Change change;
    std::promise<ChangeReply> reply;
  };
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  Handler handler_;
  HWND hwnd_ = nullptr;
};

}  // namespace vantrel::remote
