#pragma once
// Opens, moves and closes the control port without holding the window thread.
// Stopping a server waits for its thread, so each change runs on a
// short-lived worker thread: it stops the old server and starts the new one,
// then hands the outcome back to the window thread as a message. Changes
// asked for while one runs are merged, the last one winning.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "remote/control_server.h"

namespace vantrel::remote {

class PortSwitch {
 public:
  // Makes a server, not yet started; called on the worker thread.
  using Maker = std::function<std::unique_ptr<ControlServer>()>;

  struct Request {
    ServerOptions options;
    Maker make;
  };

  struct Outcome {
    bool open = false;    // a server listens, as the last change asked
    bool wanted = false;  // the last change asked for a server
    std::uint16_t port = 0;
    int systemError = 0;  // why it could not be opened (a Windows Sockets error)
    std::string error;    // the system's words for it, for the debug output
  };

  PortSwitch() = default;
  // Waits for a change under way, then closes the port.
  ~PortSwitch();
  PortSwitch(const PortSwitch&) = delete;
  PortSwitch& operator=(const PortSwitch&) = delete;

  // On the window thread, which it never holds up: a server made by
  // `request.make` listening as its options say, or the port closed
  // (nothing). onDone follows with the outcome.
  void Apply(std::optional<Request> request);
  // On the window thread, after each change (only the last of merged ones).
  std::function<void(const Outcome&)> onDone;

  // The server that listens now; null while closed or changing.
  ControlServer* Server() const { return changing_ ? nullptr : server_.get(); }
  bool Changing() const { return changing_; }
  // On the window thread: waits for a change under way and closes the port
  // (at exit). onDone is not called.
  void Close();

  // What a worker hands back (port_switch_win.cpp).
  struct Finished;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  bool EnsureWindow();
  void Launch();
  // The worker's outcome, on the window thread.
  void Land(Finished* finished);

  HWND window_ = nullptr;
  std::unique_ptr<ControlServer> server_;
  std::thread worker_;
  bool changing_ = false;
  bool pending_ = false;
  std::optional<Request> next_;
};

}  // namespace vantrel::remote
