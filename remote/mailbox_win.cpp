#include "remote/mailbox_win.h"

#include "ui/debug_report.h"

namespace vantrel::remote {

namespace {

constexpr wchar_t kClassName[] = L"VantrelControlMailbox";
constexpr UINT kLetterMessage = WM_APP + 0x40;

}  // namespace

Mailbox::~Mailbox() { Destroy(); }

bool Mailbox::Create(Handler handler) {
  if (hwnd_) return true;
  handler_ = std::move(handler);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kClassName;
  // A second registration (the window made again) fails harmlessly.
  RegisterClassExW(&windowClass);
  hwnd_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
  if (!hwnd_) {
    ui::ReportFailedCall(L"CreateWindowExW (control port mailbox)");
    return false;
  }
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
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  if (msg != kLetterMessage) return DefWindowProcW(hwnd, msg, wp, lp);
  const std::unique_ptr<Letter> letter(reinterpret_cast<Letter*>(lp));
  auto* self = reinterpret_cast<Mailbox*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  ChangeReply reply{503, "the clock is closing"};
  if (self && self->handler_) {
    try {
      reply = self->handler_(letter->change);
    } catch (...) {
      reply = {500, "the change failed"};
    }
  }
  if (letter->done) letter->done(std::move(reply));
  return 0;
}

}  // namespace vantrel::remote
