#include "remote/mailbox_win.h"

#include "ui/debug_report.h"

namespace vantrel::remote {

namespace {

constexpr wchar_t kClassName[] = L"VantrelControlMailbox";
constexpr UINT kLetterMessage = WM_APP + 0x40;

}  // namespace

Mailbox::~Mailbox() { Destroy(); }

HWND CreateMessageWindow(const wchar_t* className, WNDPROC proc, void* owner, const wchar_t* what) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = proc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = className;
  // A second registration (the window made again) fails harmlessly.
  RegisterClassExW(&windowClass);
  HWND hwnd =
      CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, owner);
  if (!hwnd) ui::ReportFailedCall(what);
  return hwnd;
}

void* MessageWindowOwner(HWND hwnd, UINT msg, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  return reinterpret_cast<void*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

bool Mailbox::Create(Handler handler) {
  return CreateDeferred([handler = std::move(handler)](const Change& change, ChangeDone done) {
    ChangeReply reply = handler(change);
    if (done) done(std::move(reply));
  });
}

bool Mailbox::CreateDeferred(DeferredHandler handler) {
  if (hwnd_) return true;
  handler_ = std::move(handler);
  hwnd_ =
      CreateMessageWindow(kClassName, WindowProc, this, L"CreateWindowExW (control port mailbox)");
  if (!hwnd_) return false;
  return true;
}

void Mailbox::Destroy() {
  if (!hwnd_) return;
  // Letters still queued die with the window: their senders time out.
  MSG msg;
  while (PeekMessageW(&msg, hwnd_, kLetterMessage, kLetterMessage, PM_REMOVE)) {
    delete reinterpret_cast<Letter*>(msg.lParam);
  }
  DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

bool Mailbox::Post(const Change& change, Done done) const {
  // The window thread owns the letter once the post succeeds.
  auto letter = std::make_unique<Letter>(Letter{change, std::move(done)});
  if (!hwnd_ || !PostMessageW(hwnd_, kLetterMessage, 0, reinterpret_cast<LPARAM>(letter.get()))) {
    return false;
  }
  letter.release();
  return true;
}

LRESULT CALLBACK Mailbox::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = static_cast<Mailbox*>(MessageWindowOwner(hwnd, msg, lp));
  if (msg != kLetterMessage) return DefWindowProcW(hwnd, msg, wp, lp);
  const std::unique_ptr<Letter> letter(reinterpret_cast<Letter*>(lp));
  if (!self || !self->handler_) {
    if (letter->done) letter->done({503, "the clock is closing"});
    return 0;
  }
  // Answered once: by the handler, or with 500 when it throws before it has.
  auto answered = std::make_shared<bool>(false);
  ChangeDone once = [answered, done = std::move(letter->done)](ChangeReply reply) {
    if (*answered) return;
    *answered = true;
    if (done) done(std::move(reply));
  };
  try {
    self->handler_(letter->change, once);
  } catch (...) {
    once({500, "the change failed"});
  }
  return 0;
}

}  // namespace vantrel::remote
