#pragma once
// Hands the control port's changes to the window thread and their replies
// back. The server thread posts a request to a message-only window of the
// window thread; the window thread carries it out and hands the reply to a
// function that passes it back to the server without waiting for it. Neither
// thread waits for the other. Modal loops (a message box, the arrangement
// window) deliver the requests too.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "remote/change_reply.h"
#include "remote/control_api.h"

namespace vantrel::remote {

// A message-only window of class `className` (registered on first use) that
// hands its messages to `proc`, with `owner` kept for MessageWindowOwner.
// Nothing, after reporting the failed call `what`, when it cannot be made.
HWND CreateMessageWindow(const wchar_t* className, WNDPROC proc, void* owner, const wchar_t* what);
// The `owner` a message window was made with; its procedure calls this with
// every message (the owner is recorded at WM_NCCREATE).
void* MessageWindowOwner(HWND hwnd, UINT msg, LPARAM lp);

class Mailbox {
 public:
  // Carries out a change on the window thread.
  using Handler = std::function<ChangeReply(const Change&)>;

  Mailbox() = default;
  ~Mailbox();
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;

  // Carries out a change on the window thread and replies through `done`,
  // at once or later (after a write on the writer thread), on the window thread.
  using DeferredHandler = std::function<void(const Change&, ChangeDone done)>;

  // On the window thread: creates the message-only window. False when it
  // could not be made.
  bool Create(Handler handler);
  bool CreateDeferred(DeferredHandler handler);
  void Destroy();

  // Receives the reply on the window thread; it must not wait for anything.
  using Done = ChangeDone;

  // On any thread: posts `change`; `done` then runs on the window thread with
  // the reply. False (and `done` never runs) when it could not be posted. A
  // change still queued when the mailbox is destroyed is dropped unanswered.
  bool Post(const Change& change, Done done) const;

 private:
  struct Letter {
    Change change;
    Done done;
  };
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  DeferredHandler handler_;
  HWND hwnd_ = nullptr;
};

}  // namespace vantrel::remote
