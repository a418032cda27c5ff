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
  hwnd_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                          this);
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
    delete reinterpret_cast<std::shared_ptr<Letter>*>(msg.lParam);
  }
  DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

ChangeReply Mailbox::Send(const Change& change, std::chrono::milliseconds limit) const {
  auto letter = std::make_shared<Letter>();
  letter->change = change;
  std::future<ChangeReply> reply = letter->reply.get_future();
  // The window thread owns this copy of the pointer once the post succeeds.
  auto* carried = new std::shared_ptr<Letter>(letter);
  if (!hwnd_ || !PostMessageW(hwnd_, kLetterMessage, 0, reinterpret_cast<LPARAM>(carried))) {
    delete carried;
    return {503, "the clock cannot take the change now"};
  }
  if (reply.wait_for(limit) != std::future_status::ready) {
    return {503, "the clock did not carry out the change in time"};
  }
  return reply.get();
}

LRESULT CALLBACK Mailbox::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  if (msg != kLetterMessage) return DefWindowProcW(hwnd, msg, wp, lp);
  std::unique_ptr<std::shared_ptr<Letter>> letter(reinterpret_cast<std::shared_ptr<Letter>*>(lp));
  auto* self = reinterpret_cast<Mailbox*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  ChangeReply reply{503, "the clock is closing"};
  if (self && self->handler_) {
    try {
      reply = self->handler_((*letter)->change);
    } catch (...) {
      reply = {500, "the change failed"};
    }
  }
  (*letter)->reply.set_value(std::move(reply));
  return 0;
}

}  // namespace vantrel::remote
