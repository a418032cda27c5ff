#include "ui/toolkit.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "ui/debug_report.h"
#include "ui/owned.h"
#include "ui/text_win.h"

namespace vantrel::ui {

namespace {

constexpr wchar_t kFormClass[] = L"VantrelForm";
constexpr wchar_t kLabelClass[] = L"VantrelLabel";
constexpr wchar_t kNameProperty[] = L"VantrelName";
constexpr int kFirstControlId = 1000;
// Clock texts are sized relative to the monitor's pixel width, so points are
// turned into pixels at the classic 96 per inch whatever the display scaling.
constexpr int kPixelsPerInch = 96;

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// What a transparent label needs to be drawn by its window.
struct LabelData {
  std::wstring face;
  int points = 0;
  int pixels = 0;
  int charset = DEFAULT_CHARSET;
  bool captionFont = false;
  bool wrap = false;
  bool centreLine = false;
  bool clickable = false;  // a plain label: a left click is reported to the form
  COLORREF colour = 0;
  GdiObject<HFONT> font;  // empty: drawn with the window's default font
  // Set once the faces have been looked up again after a font was installed.
  // Such a request must not match one made before: a font mapper that keeps
  // its earlier choice for the same request (Wine's does) would go on
  // drawing the substitute face.
  bool afterFontChange = false;

  void MakeFont(HFONT fallback) {
    font.Reset();
    if (face.empty() || fallback == nullptr) return;
    LOGFONTW lf{};
    lf.lfHeight = pixels > 0 ? -pixels : -MulDiv(points, kPixelsPerInch, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = static_cast<BYTE>(charset);
    lf.lfQuality = ANTIALIASED_QUALITY;
    // Both faces the labels name are TrueType: preferring TrueType changes no choice.
    lf.lfOutPrecision = static_cast<BYTE>(afterFontChange ? OUT_TT_PRECIS : OUT_DEFAULT_PRECIS);
    lf.lfPitchAndFamily =
        static_cast<BYTE>(captionFont ? (FIXED_PITCH | FF_MODERN) : VARIABLE_PITCH);
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    font.Reset(CreateFontIndirectW(&lf));
    if (!font) ReportFailedCall(L"CreateFontIndirectW");
  }
  bool Drawable() const { return face.empty() || pixels > 0 || points > 0; }
};

LabelData* DataOf(HWND label) {
  return reinterpret_cast<LabelData*>(GetWindowLongPtrW(label, GWLP_USERDATA));
}

std::wstring WindowText(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return text;
}

RECT RectInParent(HWND child) {
  RECT rc{};
  GetWindowRect(child, &rc);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

// Marks part of a form for repainting (nullptr: all of it). The form draws its
// labels itself, so the label windows in that part need no repainting of their
// own; leaving them out halves the cost of a changing read-out.
void InvalidateArea(HWND form, const RECT* area) {
  RedrawWindow(form, area, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
}

Form* FormOf(HWND hwnd) {
  wchar_t name[32] = {};
  if (!hwnd || !GetClassNameW(hwnd, name, 32) || wcscmp(name, kFormClass) != 0) return nullptr;
  return reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// A transparent label paints nothing itself: the form draws its text over the
// form's background in one off-screen pass, so overlapping boxes never hide
// each other's glyphs and a text change never flickers.
LRESULT CALLBACK LabelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(
                            reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
      break;
    case WM_NCDESTROY: {
      LabelData* data = DataOf(hwnd);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      delete data;
      break;
    }
    case WM_SETTEXT: {
      const wchar_t* text = reinterpret_cast<const wchar_t*>(lp);
      if (WindowText(hwnd) == (text ? text : L"")) return TRUE;
      const LRESULT result = DefWindowProcW(hwnd, msg, wp, lp);
      if (IsWindowVisible(hwnd)) {
        RECT rc = RectInParent(hwnd);
        InvalidateArea(GetParent(hwnd), &rc);
      }
      return result;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      // The label's own box shows the form's whole scene there, so whatever
      // paints beneath it (a tab control's frame) ends up under the text.
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (Form* form = FormOf(GetParent(hwnd))) {
        RECT box = RectInParent(hwnd);
        RECT area = ps.rcPaint;
        OffsetRect(&area, box.left, box.top);
        form->PaintArea(dc, area, POINT{box.left, box.top});
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCHITTEST: {
      const LabelData* data = DataOf(hwnd);
      return data && data->clickable ? HTCLIENT : HTTRANSPARENT;
    }
    case WM_LBUTTONDOWN:
      SendMessageW(GetParent(hwnd), WM_COMMAND,
                   MAKEWPARAM(GetDlgCtrlID(hwnd), STN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

struct ClassAndStyle {
  const wchar_t* cls;
  DWORD style;
  DWORD exStyle;
};

ClassAndStyle ClassFor(const ControlDescription& c) {
  switch (c.kind) {
    case Kind::Label:
      return {kLabelClass, 0, 0};
    case Kind::TransparentLabel:
      return {kLabelClass, 0, 0};
    case Kind::Edit:
      return {WC_EDITW, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case Kind::MultiLineEdit:
      return {WC_EDITW, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER, 0};
    case Kind::Button:
      return {WC_BUTTONW, BS_PUSHBUTTON | BS_MULTILINE | WS_TABSTOP, 0};
    case Kind::CheckBox:
      return {WC_BUTTONW, BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case Kind::Radio:
      return {WC_BUTTONW, BS_RADIOBUTTON | WS_TABSTOP, 0};
    case Kind::ComboBox:
      return {WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0};
    case Kind::GroupBox:
      return {WC_BUTTONW, BS_GROUPBOX, 0};
    case Kind::Slider:
      return {TRACKBAR_CLASSW, TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP, 0};
    case Kind::Tab:
      return {WC_TABCONTROLW, WS_CLIPSIBLINGS | WS_TABSTOP, 0};
    case Kind::DatePicker:
      return {DATETIMEPICK_CLASSW, DTS_SHORTDATEFORMAT | WS_TABSTOP, 0};
    case Kind::Spinner:
      return {UPDOWN_CLASSW, UDS_ARROWKEYS, 0};
    case Kind::Divider:
      return {WC_STATICW, SS_ETCHEDFRAME, 0};
  }
  return {WC_STATICW, 0, 0};
}

// Splits "a|b|c".
std::vector<std::string> SplitPages(std::string_view text) {
  std::vector<std::string> pages;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t bar = text.find('|', start);
    const size_t end = bar == std::string_view::npos ? text.size() : bar;
    pages.emplace_back(text.substr(start, end - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return pages;
}

}  // namespace

void InitializeToolkit() {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_TAB_CLASSES |
                                            ICC_UPDOWN_CLASS | ICC_BAR_CLASSES |
                                            ICC_STANDARD_CLASSES};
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
  CreateWindowExW(0, kFormClass, Wide(form_.title).c_str(), style, left, top, width, height,
                  owner, nullptr, Instance(), this);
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

int Form::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < form_.controls.size(); ++i) {
    if (name == form_.controls[i].name) return static_cast<int>(i);
  }
  return -1;
}

HWND Form::ControlHwnd(Id index) const {
  if (index < 0 || static_cast<size_t>(index) >= controls_.size()) return nullptr;
  return controls_[static_cast<size_t>(index)];
}

int Form::IndexOfHwnd(HWND control) const {
  for (size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i] == control) return static_cast<int>(i);
  }
  return -1;
}

std::string Form::Text(Id index) const {
  HWND control = ControlHwnd(index);
  return control ? Gbk(WindowText(control)) : std::string();
}

void Form::SetText(Id index, std::string_view gbk) {
  HWND control = ControlHwnd(index);
  if (!control) return;
  const Kind kind = form_.controls[static_cast<size_t>(index)].kind;
  const bool isEdit = kind == Kind::Edit || kind == Kind::MultiLineEdit;
  // The edit box's own change notice is held back and raised once, the same
  // way on every Windows version.
  HWND saved = settingText_;
  settingText_ = control;
  SetWindowTextW(control, Wide(gbk).c_str());
  settingText_ = saved;
  if (isEdit) OnEvent(index, Event::TextChanged, 0);
}

void Form::SetControlVisible(Id index, bool visible) {
  HWND control = ControlHwnd(index);
  if (!control) return;
  wanted_[static_cast<size_t>(index)] = visible;
  ApplyVisibility(index);
}

void Form::ApplyVisibility(int index) {
  HWND control = ControlHwnd(index);
  const ControlDescription& c = form_.controls[static_cast<size_t>(index)];
  bool onPage = true;
  if (c.page != kAllPages) {
    for (size_t t = 0; t < form_.controls.size(); ++t) {
      if (form_.controls[t].kind == Kind::Tab) {
        onPage = SelectedPage(static_cast<int>(t)) == c.page;
        break;
      }
    }
  }
  const bool show = wanted_[static_cast<size_t>(index)] && onPage;
  if (show == (IsWindowVisible(control) != FALSE)) return;
  ShowWindow(control, show ? SW_SHOWNA : SW_HIDE);
  if (c.kind == Kind::TransparentLabel) {
    RECT rc = RectInParent(control);
    InvalidateArea(hwnd_, &rc);
  }
}

void Form::MoveControl(Id index, int left, int top, int width, int height) {
  HWND control = ControlHwnd(index);
  if (!control) return;
  const bool transparent = form_.controls[static_cast<size_t>(index)].kind == Kind::TransparentLabel;
  RECT before = RectInParent(control);
  MoveWindow(control, left, top, std::max(width, 0), std::max(height, 0), !transparent);
  if (transparent) {
    RECT after = RectInParent(control);
    InvalidateArea(hwnd_, &before);
    InvalidateArea(hwnd_, &after);
  }
}

void Form::SetFontPoints(Id index, int points) {
  HWND control = ControlHwnd(index);
  if (!control || form_.controls[static_cast<size_t>(index)].kind != Kind::TransparentLabel) return;
  LabelData* data = DataOf(control);
  if (!data || data->points == points) return;
  data->points = points;
  data->MakeFont(defaultFont_.Get());
  RECT rc = RectInParent(control);
  InvalidateArea(hwnd_, &rc);
}

void Form::RecreateFonts() {
  for (size_t i = 0; i < controls_.size(); ++i) {
    const Kind kind = form_.controls[i].kind;
    if (!controls_[i] || (kind != Kind::TransparentLabel && kind != Kind::Label)) continue;
    if (LabelData* data = DataOf(controls_[i])) {
      data->afterFontChange = true;
      data->MakeFont(defaultFont_.Get());
    }
  }
  // The labels' own windows show the new faces too.
  if (hwnd_) RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

bool Form::Checked(Id index) const {
  HWND control = ControlHwnd(index);
  return control && SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Form::SetChecked(Id index, bool checked) {
  HWND control = ControlHwnd(index);
  if (control) SendMessageW(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Form::AddItem(Id index, std::string_view text, int value) {
  HWND control = ControlHwnd(index);
  if (!control) return;
  const LRESULT item =
      SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(text).c_str()));
  if (item >= 0) SendMessageW(control, CB_SETITEMDATA, static_cast<WPARAM>(item), value);
}

int Form::SelectedItem(Id index) const {
  HWND control = ControlHwnd(index);
  if (!control) return -1;
  const LRESULT item = SendMessageW(control, CB_GETCURSEL, 0, 0);
  return item == CB_ERR ? -1 : static_cast<int>(item);
}

void Form::SelectItem(Id index, int item) {
  HWND control = ControlHwnd(index);
  if (control) SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
}

int Form::ItemValue(Id index, int item) const {
  HWND control = ControlHwnd(index);
  if (!control || item < 0) return 0;
  const LRESULT value = SendMessageW(control, CB_GETITEMDATA, static_cast<WPARAM>(item), 0);
  return value == CB_ERR ? 0 : static_cast<int>(value);
}

std::string Form::ItemText(Id index, int item) const {
  HWND control = ControlHwnd(index);
  if (!control || item < 0) return {};
  const LRESULT length = SendMessageW(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0);
  if (length == CB_ERR) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(control, CB_GETLBTEXT, static_cast<WPARAM>(item),
               reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return Gbk(text);
}

int Form::ItemCount(Id index) const {
  HWND control = ControlHwnd(index);
  if (!control) return 0;
  const LRESULT count = SendMessageW(control, CB_GETCOUNT, 0, 0);
  return count == CB_ERR ? 0 : static_cast<int>(count);
}

int Form::SliderPosition(Id index) const {
  HWND control = ControlHwnd(index);
  return control ? static_cast<int>(SendMessageW(control, TBM_GETPOS, 0, 0)) : 0;
}

void Form::SetSliderPosition(Id index, int position) {
  HWND control = ControlHwnd(index);
  if (!control) return;
  const ControlDescription& c = form_.controls[static_cast<size_t>(index)];
  SendMessageW(control, TBM_SETPOS, TRUE, std::clamp(position, c.rangeMin, c.rangeMax));
}

void Form::GetDate(Id index, int& year, int& month, int& day) const {
  SYSTEMTIME st{};
  HWND control = ControlHwnd(index);
  if (control) SendMessageW(control, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
  year = st.wYear;
  month = st.wMonth;
  day = st.wDay;
}

void Form::SetDate(Id index, int year, int month, int day) {
  HWND control = ControlHwnd(index);
  if (!control) return;
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(std::clamp(year, 1601, 9999));
  st.wMonth = static_cast<WORD>(std::clamp(month, 1, 12));
  st.wDay = static_cast<WORD>(std::clamp(day, 1, 31));
  SendMessageW(control, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  OnEvent(index, Event::DateChanged, 0);
}

int Form::SelectedPage(Id index) const {
  HWND control = ControlHwnd(index);
  return control ? static_cast<int>(SendMessageW(control, TCM_GETCURSEL, 0, 0)) : -1;
}

void Form::SelectPage(Id index, int page) {
  HWND control = ControlHwnd(index);
  if (!control) return;
  SendMessageW(control, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
  ShowSelectedPage();
}

void Form::ShowSelectedPage() {
  for (size_t i = 0; i < controls_.size(); ++i) {
    if (form_.controls[i].page != kAllPages) ApplyVisibility(static_cast<int>(i));
  }
}

void Form::MakePageBrush() {
  RECT tab = RectInParent(tab_);
  const int width = tab.right - tab.left, height = tab.bottom - tab.top;
  if (width <= 0 || height <= 0) return;
  const WindowDc screen(hwnd_);
  MemoryDc dc(screen.Get());
  GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen.Get(), width, height));
  if (!dc || !bitmap) {
    ReportFailedCall(L"CreateCompatibleBitmap");
    return;
  }
  {
    const SelectGuard selected(dc.Get(), bitmap.Get());
    RECT all{0, 0, width, height};
    FillRect(dc.Get(), &all, background_.Get());
    SendMessageW(tab_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.Get()),
                 PRF_CLIENT | PRF_ERASEBKGND);
  }
  pageBrush_.Reset(CreatePatternBrush(bitmap.Get()));
}

void Form::CreateControls() {
  controls_.assign(form_.controls.size(), nullptr);
  wanted_.assign(form_.controls.size(), false);
  for (size_t i = 0; i < form_.controls.size(); ++i) {
    const ControlDescription& c = form_.controls[i];
    int left = c.left, top = c.top;
    if (c.parent != kNoParent) {
      const ControlDescription& group = form_.controls[static_cast<size_t>(c.parent)];
      left += group.left;
      top += group.top;
    }
    const ClassAndStyle cs = ClassFor(c);
    DWORD style = WS_CHILD | cs.style;
    if (!c.enabled) style |= WS_DISABLED;
    if (!c.tabStop) style &= ~static_cast<DWORD>(WS_TABSTOP);
    left = Scaled(left);
    top = Scaled(top);
    const int width = Scaled(c.width);
    int height = Scaled(c.height);
    if (c.kind == Kind::ComboBox) height += Scaled(200);  // room for the drop-down list
    LabelData* data = nullptr;
    if (c.kind == Kind::TransparentLabel || c.kind == Kind::Label) {
      data = new LabelData;
      data->clickable = c.kind == Kind::Label;
      data->face = c.face ? Wide(c.face) : std::wstring();
      data->points = c.points;
      data->pixels = Scaled(c.fontPixels);
      data->charset = c.charset;
      data->captionFont = c.captionFont;
      data->centreLine = c.centreLine;
      // Plain labels wrap long text over their lines, as static text does.
      data->wrap = c.wrap || c.kind == Kind::Label;
      data->colour = c.colour;
      data->MakeFont(defaultFont_.Get());
    }
    const std::wstring text = c.kind == Kind::Tab ? std::wstring() : Wide(c.text);
    HWND control = CreateWindowExW(cs.exStyle, cs.cls, text.c_str(), style, left, top, width,
                                   height, hwnd_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + i)),
                                   Instance(), data);
    if (!control) {
      ReportFailedCall(L"CreateWindowExW");
      delete data;
      continue;
    }
    controls_[i] = control;
    SetPropW(control, kNameProperty,
             reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(GlobalAddAtomW(Wide(c.name).c_str()))));
    if (!data) {
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(defaultFont_.Get()), FALSE);
    }
    switch (c.kind) {
      case Kind::Slider:
        SendMessageW(control, TBM_SETRANGEMIN, FALSE, c.rangeMin);
        SendMessageW(control, TBM_SETRANGEMAX, FALSE, c.rangeMax);
        SendMessageW(control, TBM_SETPOS, TRUE, c.position);
        break;
      case Kind::Spinner:
        SendMessageW(control, UDM_SETRANGE32, 0, 100);
        SendMessageW(control, UDM_SETPOS32, 0, 50);
        // An up-down control takes the system's arrow width when it is made;
        // it keeps the box its table gives it.
        SetWindowPos(control, nullptr, 0, 0, width, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
      case Kind::Tab: {
        int page = 0;
        for (const std::string& name : SplitPages(c.text)) {
          std::wstring caption = Wide(name);
          TCITEMW item{};
          item.mask = TCIF_TEXT;
          item.pszText = caption.data();
          SendMessageW(control, TCM_INSERTITEMW, static_cast<WPARAM>(page++),
                       reinterpret_cast<LPARAM>(&item));
        }
        break;
      }
      case Kind::DatePicker:
        SendMessageW(control, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"yyyy-MM-dd"));
        break;
      default:
        break;
    }
    wanted_[i] = c.visible;
  }
  // Frames and group boxes lie under the other controls, the tab control
  // under everything.
  for (Kind bottom : {Kind::Divider, Kind::GroupBox, Kind::Tab}) {
    for (size_t i = 0; i < controls_.size(); ++i) {
      if (controls_[i] && form_.controls[i].kind == bottom) {
        SetWindowPos(controls_[i], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (bottom == Kind::Tab) tab_ = controls_[i];
      }
    }
  }
  if (tab_) MakePageBrush();
  for (size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i]) ApplyVisibility(static_cast<int>(i));
  }
}

void Form::Paint() {
  PAINTSTRUCT ps;
  HDC screen = BeginPaint(hwnd_, &ps);
  PaintArea(screen, ps.rcPaint, POINT{0, 0});
  EndPaint(hwnd_, &ps);
}

void Form::PaintArea(HDC target, RECT area, POINT targetOrigin) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return;
  MemoryDc dc(target);
  GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(target, width, height));
  if (!dc || !bitmap) {
    ReportFailedCall(L"CreateCompatibleBitmap");
    return;
  }
  const SelectGuard selectedBitmap(dc.Get(), bitmap.Get());
  SetViewportOrgEx(dc.Get(), -area.left, -area.top, nullptr);
  FillRect(dc.Get(), &area, background_.Get());
  if (tab_ && IsWindowVisible(tab_)) {
    // Labels on a page sit on the tab control's own body.
    RECT tab = RectInParent(tab_);
    POINT origin;
    SetViewportOrgEx(dc.Get(), tab.left - area.left, tab.top - area.top, &origin);
    SendMessageW(tab_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.Get()),
                 PRF_CLIENT | PRF_ERASEBKGND);
    SetViewportOrgEx(dc.Get(), origin.x, origin.y, nullptr);
  }
  SetBkMode(dc.Get(), TRANSPARENT);
  {
    const SelectGuard selectedFont(dc.Get(), defaultFont_.Get());
    for (size_t i = 0; i < controls_.size(); ++i) {
      HWND control = controls_[i];
      const Kind kind = form_.controls[i].kind;
      if (!control || (kind != Kind::TransparentLabel && kind != Kind::Label)) continue;
      if (!IsWindowVisible(control)) continue;
      const LabelData* data = DataOf(control);
      if (!data || !data->Drawable()) continue;
      RECT box = RectInParent(control);
      RECT overlap;
      if (!IntersectRect(&overlap, &box, &area)) continue;
      SelectObject(dc.Get(), data->font ? data->font.Get() : defaultFont_.Get());
      SetTextColor(dc.Get(), IsWindowEnabled(control) ? data->colour : GetSysColor(COLOR_GRAYTEXT));
      const std::wstring text = WindowText(control);
      const UINT format =
          DT_LEFT | DT_NOPREFIX |
          (data->centreLine ? (DT_VCENTER | DT_SINGLELINE)
                            : DT_TOP | (data->wrap ? DT_WORDBREAK : DT_SINGLELINE));
      DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &box, format);
    }
  }
  SetViewportOrgEx(dc.Get(), 0, 0, nullptr);
  // Controls that draw themselves keep their pixels.
  for (size_t i = 0; i < controls_.size(); ++i) {
    const Kind kind = form_.controls[i].kind;
    if (!controls_[i] || !IsWindowVisible(controls_[i]) || kind == Kind::Label ||
        kind == Kind::TransparentLabel || kind == Kind::Tab || kind == Kind::GroupBox ||
        kind == Kind::Divider) {
      continue;
    }
    RECT own = RectInParent(controls_[i]);
    ExcludeClipRect(target, own.left - targetOrigin.x, own.top - targetOrigin.y,
                    own.right - targetOrigin.x, own.bottom - targetOrigin.y);
  }
  BitBlt(target, area.left - targetOrigin.x, area.top - targetOrigin.y, width, height, dc.Get(), 0,
         0, SRCCOPY);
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
      if (pageBrush_ && index >= 0 && form_.controls[static_cast<size_t>(index)].page != kAllPages) {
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
