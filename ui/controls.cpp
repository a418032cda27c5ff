// The controls of a form: made from the description table, and read and
// written one kind at a time.

#include <algorithm>

#include "ui/debug_report.h"
#include "ui/text_win.h"
#include "ui/toolkit_internal.h"

namespace vantrel::ui {

using namespace detail;

namespace {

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
    case Kind::ListView:
      return {WC_LISTVIEWW,
              LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP,
              WS_EX_CLIENTEDGE};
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
    RECT rc = LabelArea(control);
    InvalidateArea(hwnd_, &rc);
  }
}

void Form::MoveControl(Id index, int left, int top, int width, int height) {
  HWND control = ControlHwnd(index);
  if (!control) return;
  const bool transparent =
      form_.controls[static_cast<size_t>(index)].kind == Kind::TransparentLabel;
  const RECT before = transparent ? LabelArea(control) : RECT{};
  MoveWindow(control, left, top, std::max(width, 0), std::max(height, 0), !transparent);
  if (transparent) {
    RECT after = LabelArea(control);
    InvalidateArea(hwnd_, &before);
    InvalidateArea(hwnd_, &after);
  }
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

void Form::SetRows(Id index, const std::vector<std::vector<std::wstring>>& rows) {
  HWND control = ControlHwnd(index);
  if (!control) return;
  HWND saved = settingRows_;
  settingRows_ = control;
  SendMessageW(control, WM_SETREDRAW, FALSE, 0);
  SendMessageW(control, LVM_DELETEALLITEMS, 0, 0);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t column = 0; column < rows[r].size(); ++column) {
      std::wstring text = rows[r][column];
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(r);
      item.iSubItem = static_cast<int>(column);
      item.pszText = text.data();
      if (column == 0) {
        SendMessageW(control, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      } else {
        SendMessageW(control, LVM_SETITEMTEXTW, r, reinterpret_cast<LPARAM>(&item));
      }
    }
  }
  SendMessageW(control, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(control, nullptr, TRUE);
  settingRows_ = saved;
}

int Form::RowCount(Id index) const {
  HWND control = ControlHwnd(index);
  return control ? static_cast<int>(SendMessageW(control, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

std::wstring Form::RowText(Id index, int row, int column) const {
  HWND control = ControlHwnd(index);
  if (!control || row < 0) return {};
  std::wstring text(512, L'\0');
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text.data();
  item.cchTextMax = static_cast<int>(text.size());
  const LRESULT length =
      SendMessageW(control, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  text.resize(static_cast<size_t>(std::max<LRESULT>(length, 0)));
  return text;
}

void Form::SetRowText(Id index, int row, int column, const std::wstring& text) {
  HWND control = ControlHwnd(index);
  if (!control || row < 0) return;
  std::wstring copy = text;
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = copy.data();
  SendMessageW(control, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

int Form::SelectedRow(Id index) const {
  HWND control = ControlHwnd(index);
  if (!control) return -1;
  return static_cast<int>(
      SendMessageW(control, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void Form::SelectRow(Id index, int row) {
  HWND control = ControlHwnd(index);
  if (!control) return;
  HWND saved = settingRows_;
  settingRows_ = control;
  LVITEMW clear{};
  clear.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(control, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
  if (row >= 0) {
    LVITEMW set{};
    set.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    set.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(control, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&set));
    SendMessageW(control, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
  }
  settingRows_ = saved;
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
      data->lamp = c.lamp;
      data->hangingSign = c.hangingSign;
      data->MakeFont(defaultFont_.Get());
    }
    const std::wstring text = c.kind == Kind::Tab ? std::wstring() : Wide(c.text);
    HWND control = CreateWindowExW(
        cs.exStyle, cs.cls, text.c_str(), style, left, top, width, height, hwnd_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + i)), Instance(), data);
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
        // Tabs as wide as their captions and a small margin, not a fixed
        // minimum: every page's tab stays in view, none behind scroll arrows.
        SendMessageW(control, TCM_SETMINTABWIDTH, 0, 1);
        SendMessageW(control, TCM_SETPADDING, 0, MAKELPARAM(4, 3));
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
      case Kind::ListView: {
        SendMessageW(control, LVM_SETEXTENDEDLISTVIEWSTYLE,
                     LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
                     LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        int column = 0;
        for (const std::string& name : SplitPages(c.text)) {
          std::wstring caption = Wide(name);
          LVCOLUMNW lvc{};
          lvc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
          lvc.pszText = caption.data();
          lvc.cx = Scaled(static_cast<size_t>(column) < c.columnWidths.size()
                              ? c.columnWidths[static_cast<size_t>(column)]
                              : 80);
          lvc.iSubItem = column;
          SendMessageW(control, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                       reinterpret_cast<LPARAM>(&lvc));
          ++column;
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
        SetWindowPos(controls_[i], HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (bottom == Kind::Tab) tab_ = controls_[i];
      }
    }
  }
  if (tab_) MakePageBrush();
  for (size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i]) ApplyVisibility(static_cast<int>(i));
  }
}

}  // namespace vantrel::ui
