// Forms: their window class, creation, life and messages; the toolkit's
// general services.
#include <windowsx.h>

#include "ui/debug_report.h"
#include "ui/text_win.h"
#include "ui/toolkit_internal.h"

namespace vantrel::ui {

using namespace detail;

void InitializeToolkit() {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_TAB_CLASSES |
                                            ICC_UPDOWN_CLASS | ICC_BAR_CLASSES |
                                            ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);

  WNDCLASSEXW form{};
  form.cbSize = sizeof(form);
  form.lpfnWndProc = &Form::WindowProc;
  form.hInstance = Instance();
  form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  form.hIcon = LoadIconW(Instance(), MAKEINTRESOURCEW(1));
  form.lpszClassName = kFormClass;
  if (!RegisterClassExW(&form)) ReportFailedCall(L"RegisterClassExW");

  WNDCLASSEXW label{};
  label.cbSize = sizeof(label);
  label.lpfnWndProc = &LabelProc;
  label.hInstance = Instance();
  label.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  label.lpszClassName = kLabelClass;
  if (!RegisterClassExW(&label)) ReportFailedCall(L"RegisterClassExW");
}

Form::Form(const FormDescription& description)
    : form_(description),
      timerIntervals_(description.timers.size(), 0),
      lastBoundary_(description.timers.size(), 0) {}

Form::~Form() {
  // What derives from Form is gone already: only the toolkit's own part of
  // the clean-up can run, and no message may reach this object any more.
  if (aligned_) JoinWallClock(false);
  if (!hwnd_) return;
  HWND hwnd = hwnd_;
  ReleaseWindowState();
  Detach();
  if (!DestroyWindow(hwnd)) ReportFailedCall(L"DestroyWindow");
}

bool Form::Create(HWND owner) {
  if (hwnd_) return true;
  DWORD style = WS_CLIPSIBLINGS;
  style |= form_.border ? (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU) : WS_POPUP;
  if (!background_) background_.Reset(CreateSolidBrush(form_.background));
  if (!defaultFont_) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    // The texts are Chinese: asking for the GB2312 character set makes the
    // font mapper pick a face that has the characters, whatever the system
    // message font is.
    metrics.lfMessageFont.lfCharSet = GB2312_CHARSET;
    defaultFont_.Reset(CreateFontIndirectW(&metrics.lfMessageFont));
  }
  if (form_.scaleWithDpi) {
    const WindowDc screen(nullptr);
    dpi_ = GetDeviceCaps(screen.Get(), LOGPIXELSY);
    if (dpi_ <= 0) dpi_ = kPixelsPerInch;
  }
  int left = Scaled(form_.left), top = Scaled(form_.top);
  int width = Scaled(form_.width), height = Scaled(form_.height);
  if (form_.border) {
    // The description gives the client size; the frame comes on top.
    RECT rc{0, 0, width, height};
    AdjustWindowRectEx(&rc, style, FALSE, 0);
    width = rc.right - rc.left;
    height = rc.bottom - rc.top;
  }
  CreateWindowExW(0, kFormClass, Wide(form_.title).c_str(), style, left, top, width, height, owner,
                  nullptr, Instance(), this);
  if (!hwnd_) {
    ReportFailedCall(L"CreateWindowExW");
    return false;
  }
  if (form_.visible) ShowWindow(hwnd_, SW_SHOW);
  return true;
}

void Form::RunModal(HWND owner) {
  modal_ = true;
  if (owner) EnableWindow(owner, FALSE);
  if (Create(owner)) {
    if (!form_.visible) ShowWindow(hwnd_, SW_SHOW);
    MSG msg;
    while (hwnd_ && IsWindow(hwnd_)) {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got == 0) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      if (got < 0) break;
      if (!HandleDialogKey(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
  }
  if (owner) {
    EnableWindow(owner, TRUE);
    SetActiveWindow(owner);
  }
  Destroy();
  modal_ = false;
}

bool Form::HandleDialogKey(MSG& msg) {
  if (!hwnd_ || !IsWindowVisible(hwnd_)) return false;
  if (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd)) return false;
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
    // A dialog box makes the focused button its default one; a form has no
    // default button, so Enter clicks the focused one directly.
    const int index = IndexOfHwnd(GetFocus());
    if (index >= 0 && form_.controls[static_cast<size_t>(index)].kind == Kind::Button) {
      SendMessageW(controls_[static_cast<size_t>(index)], BM_CLICK, 0, 0);
      return true;
    }
  }
  return IsDialogMessageW(hwnd_, &msg) != FALSE;
}

bool Form::IsVisible() const { return hwnd_ && IsWindowVisible(hwnd_); }

void Form::SetVisible(bool visible) {
  if (hwnd_) ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE);
}

void Form::Move(int left, int top, int width, int height) {
  if (hwnd_) MoveWindow(hwnd_, left, top, width, height, TRUE);
}

void Form::Destroy() {
  if (!hwnd_) return;
  HWND hwnd = hwnd_;
  // The form's own destroy handling runs while the object is whole; then the
  // window is cut loose, so that none of the messages DestroyWindow sends
  // reaches an object that may be on its way out.
  WindowGoing();
  Detach();
  if (!DestroyWindow(hwnd)) ReportFailedCall(L"DestroyWindow");
}

void Form::WindowGoing() {
  if (going_) return;
  going_ = true;
  ReleaseWindowState();
  OnDestroyed();
}

void Form::ReleaseWindowState() {
  for (size_t t = 0; t < timerIntervals_.size(); ++t) KillTimer(hwnd_, t + 1);
  // The shared waker leaves the form (posting to the next form's window, or
  // stopping); a new window of the form joins again.
  if (aligned_) JoinWallClock(false);
  for (HWND control : controls_) {
    if (!control) continue;
    const ATOM atom =
        static_cast<ATOM>(reinterpret_cast<UINT_PTR>(RemovePropW(control, kNameProperty)));
    if (atom) GlobalDeleteAtom(atom);
  }
}

void Form::Detach() {
  if (hwnd_) SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  hwnd_ = nullptr;
  tab_ = nullptr;
  controls_.clear();
  wanted_.clear();
  going_ = false;
}

LRESULT CALLBACK Form::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    form->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!form) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    form->Detach();
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  // No exception may cross into the system's code.
  try {
    return form->HandleMessage(msg, wp, lp);
  } catch (const std::exception& error) {
    ReportException(L"window procedure", &error);
  } catch (...) {
    ReportException(L"window procedure", nullptr);
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT Form::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (HandleTimerMessage(msg, wp, lp)) return 0;
  if (OnMessage(msg, wp, lp, result)) return result;
  switch (msg) {
    case WM_CREATE:
      if (aligned_) JoinWallClock(true);
      CreateControls();
      OnCreated();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_COMMAND: {
      const int index = IndexOfHwnd(reinterpret_cast<HWND>(lp));
      if (index < 0) break;
      const Kind kind = form_.controls[static_cast<size_t>(index)].kind;
      const UINT code = HIWORD(wp);
      if (kind == Kind::Edit || kind == Kind::MultiLineEdit) {
        if (code == EN_CHANGE && reinterpret_cast<HWND>(lp) != settingText_) {
          OnEvent(index, Event::TextChanged, 0);
        }
      } else if (kind == Kind::ComboBox) {
        if (code == CBN_SELCHANGE) OnEvent(index, Event::SelectionChanged, SelectedItem(index));
      } else if (kind == Kind::Label) {
        if (code == STN_CLICKED) OnEvent(index, Event::MousePressed, 0);
      } else if ((kind == Kind::Button || kind == Kind::CheckBox || kind == Kind::Radio) &&
                 code == BN_CLICKED) {
        if (kind == Kind::Radio) {
          for (size_t i = 0; i < controls_.size(); ++i) {
            if (form_.controls[i].kind == Kind::Radio) {
              SetChecked(static_cast<int>(i), static_cast<int>(i) == index);
            }
          }
        }
        OnEvent(index, Event::Clicked, 0);
      }
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lp);
      const int index = IndexOfHwnd(header->hwndFrom);
      if (index < 0) break;
      const Kind kind = form_.controls[static_cast<size_t>(index)].kind;
      if (kind == Kind::Tab && header->code == TCN_SELCHANGE) {
        const int page = SelectedPage(index);
        ShowSelectedPage();
        OnEvent(index, Event::SelectionChanged, page);
      } else if (kind == Kind::ListView && header->code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lp);
        // Only the operator's choices are reported, once the selection has settled.
        if ((change->uChanged & LVIF_STATE) &&
            ((change->uOldState ^ change->uNewState) & LVIS_SELECTED) &&
            header->hwndFrom != settingRows_) {
          OnEvent(index, Event::SelectionChanged, SelectedRow(index));
        }
      } else if (kind == Kind::DatePicker && header->code == DTN_DATETIMECHANGE) {
        OnEvent(index, Event::DateChanged, 0);
      } else if (kind == Kind::Spinner && header->code == UDN_DELTAPOS) {
        const auto* change = reinterpret_cast<const NMUPDOWN*>(lp);
        if (change->iDelta != 0) {
          OnEvent(index, Event::SpinnerPressed, change->iDelta > 0 ? 1 : -1);
        }
        return 1;  // the spinner's own position never moves
      }
      return 0;
    }
    case WM_HSCROLL: {
      const int index = IndexOfHwnd(reinterpret_cast<HWND>(lp));
      if (index >= 0 && form_.controls[static_cast<size_t>(index)].kind == Kind::Slider) {
        OnEvent(index, Event::SliderMoved, SliderPosition(index));
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Check boxes, radio buttons and group boxes take the background they
      // stand on: the tab control's body on a page, else the window's.
      HDC dc = reinterpret_cast<HDC>(wp);
      HWND control = reinterpret_cast<HWND>(lp);
      const int index = IndexOfHwnd(control);
      if (index >= 0 && form_.controls[static_cast<size_t>(index)].kind == Kind::MultiLineEdit) {
        break;
      }
      SetBkMode(dc, TRANSPARENT);
      if (pageBrush_ && index >= 0 &&
          form_.controls[static_cast<size_t>(index)].page != kAllPages) {
        RECT rc = RectInParent(control);
        RECT tab = RectInParent(tab_);
        SetBrushOrgEx(dc, tab.left - rc.left, tab.top - rc.top, nullptr);
        return reinterpret_cast<LRESULT>(pageBrush_.Get());
      }
      SetBkColor(dc, form_.background);
      return reinterpret_cast<LRESULT>(background_.Get());
    }
    case WM_NCHITTEST:
      if (form_.draggable) {
        const LRESULT hit = DefWindowProcW(hwnd_, msg, wp, lp);
        return hit == HTCLIENT ? HTCAPTION : hit;
      }
      break;
    case WM_CLOSE:
      if (modal_) {
        HWND owner = GetWindow(hwnd_, GW_OWNER);
        if (owner) EnableWindow(owner, TRUE);
      }
      Destroy();
      return 0;
    case WM_DESTROY:
      // Destroyed by other means than Destroy (its owner went, say).
      WindowGoing();
      return 0;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

int ShowMessage(HWND owner, std::string_view text, std::string_view title, UINT flags) {
  return MessageBoxW(owner, Wide(text).c_str(), Wide(title).c_str(), flags);
}

void ProcessPendingEvents() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

std::wstring ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (got == 0) return L"";
    if (got < path.size()) {
      path.resize(got);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::wstring ProgramDirectory() {
  const std::wstring path = ExecutablePath();
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

}  // namespace vantrel::ui
