#include "remote/port_switch_win.h"

#include "remote/mailbox_win.h"
#include "ui/debug_report.h"

namespace vantrel::remote {

namespace {

constexpr wchar_t kClassName[] = L"VantrelPortSwitch";
constexpr UINT kFinishedMessage = WM_APP + 0x41;

}  // namespace

// What a worker hands back: the server it started (or none) and the outcome.
struct PortSwitch::Finished {
  std::unique_ptr<ControlServer> server;
  Outcome outcome;
};

namespace {

// Makes and starts the server `request` asks for, if any.
void Start(const std::optional<PortSwitch::Request>& request, PortSwitch::Finished& finished) {
  PortSwitch::Outcome& outcome = finished.outcome;
  outcome.wanted = request.has_value();
  if (!request) return;
  outcome.port = request->options.port;
  finished.server = request->make();
  outcome.open = finished.server &&
                 finished.server->Start(request->options, outcome.error, &outcome.systemError);
  if (!outcome.open) finished.server.reset();
}

}  // namespace

PortSwitch::~PortSwitch() { Close(); }

bool PortSwitch::EnsureWindow() {
  if (window_) return true;
  window_ =
      CreateMessageWindow(kClassName, WindowProc, this, L"CreateWindowExW (control port switch)");
  return window_ != nullptr;
}

void PortSwitch::Apply(std::optional<Request> request) {
  next_ = std::move(request);
  pending_ = true;
  if (changing_) return;  // taken up when the change under way lands
  Launch();
}

void PortSwitch::Launch() {
  pending_ = false;
  changing_ = true;
  std::optional<Request> request = std::move(next_);
  next_.reset();
  std::unique_ptr<ControlServer> old = std::move(server_);
  if (!EnsureWindow()) {
    // Without its window the switch cannot hand anything back: the change is
    // made here, at the cost of the wait.
    auto finished = std::make_unique<Finished>();
    old.reset();
    Start(request, *finished);
    Land(finished.release());
    return;
  }
  const HWND window = window_;
  worker_ = std::thread([window, old = std::move(old), request = std::move(request)]() mutable {
    auto finished = std::make_unique<Finished>();
    try {
      // Stopping waits for the old server's thread: the reason for this one.
      old.reset();
      Start(request, *finished);
    } catch (const std::exception& error) {
      ui::ReportException(L"control port switch", &error);
      finished->server.reset();
      finished->outcome.open = false;
    } catch (...) {
      ui::ReportException(L"control port switch", nullptr);
      finished->server.reset();
      finished->outcome.open = false;
    }
    // The last thing the worker does: the window thread joins it on arrival.
    if (PostMessageW(window, kFinishedMessage, 0, reinterpret_cast<LPARAM>(finished.get()))) {
      finished.release();
    }
  });
}

void PortSwitch::Land(Finished* arrived) {
  const std::unique_ptr<Finished> finished(arrived);
  // The worker posted as its last step: it ends at once.
  if (worker_.joinable()) worker_.join();
  server_ = std::move(finished->server);
  changing_ = false;
  if (pending_) {
    // A newer change was asked for meanwhile: it follows, and only its
    // outcome is told.
    Launch();
    return;
  }
  if (onDone) onDone(finished->outcome);
}

void PortSwitch::Close() {
  if (worker_.joinable()) worker_.join();
  if (window_) {
    MSG msg;
    while (PeekMessageW(&msg, window_, kFinishedMessage, kFinishedMessage, PM_REMOVE)) {
      const std::unique_ptr<Finished> finished(reinterpret_cast<Finished*>(msg.lParam));
      if (finished->server) server_ = std::move(finished->server);
    }
    DestroyWindow(window_);
    window_ = nullptr;
  }
  changing_ = false;
  pending_ = false;
  next_.reset();
  server_.reset();
}

LRESULT CALLBACK PortSwitch::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = static_cast<PortSwitch*>(MessageWindowOwner(hwnd, msg, lp));
  if (msg != kFinishedMessage) return DefWindowProcW(hwnd, msg, wp, lp);
  auto* finished = reinterpret_cast<Finished*>(lp);
  if (!self) {
    delete finished;
    return 0;
  }
  try {
    self->Land(finished);
  } catch (...) {
    ui::ReportException(L"control port switch", nullptr);
  }
  return 0;
}

}  // namespace vantrel::remote
