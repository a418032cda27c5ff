// Labels: what they carry, how their fonts are made, and how a form draws
// them over its background in one off-screen pass.
#include <algorithm>

#include "ui/debug_report.h"
#include "ui/text_win.h"
#include "ui/toolkit_internal.h"

namespace vantrel::ui {

using namespace detail;

namespace detail {

void LabelData::MakeFont(HFONT fallback) {
  font.Reset();
  signMargin = 0;
  if (face.empty() || fallback == nullptr) return;
  LOGFONTW lf{};
  lf.lfHeight = pixels > 0 ? -pixels : -MulDiv(points, kPixelsPerInch, 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = static_cast<BYTE>(charset);
  lf.lfQuality = ANTIALIASED_QUALITY;
  // Both faces the labels name are TrueType: preferring TrueType changes no choice.
  lf.lfOutPrecision = static_cast<BYTE>(afterFontChange ? OUT_TT_PRECIS : OUT_DEFAULT_PRECIS);
  lf.lfPitchAndFamily = static_cast<BYTE>(captionFont ? (FIXED_PITCH | FF_MODERN) : VARIABLE_PITCH);
  wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  font.Reset(CreateFontIndirectW(&lf));
  if (!font) ReportFailedCall(L"CreateFontIndirectW");
  if (hangingSign && font) {
    // Measured once per font, not on every change of the text.
    MemoryDc dc(nullptr);
    const SelectGuard selected(dc.Get(), font.Get());
    for (const wchar_t* sign : {L"+", L"-"}) {
      SIZE size{};
      if (GetTextExtentPoint32W(dc.Get(), sign, 1, &size)) {
        signMargin = std::max(signMargin, int{size.cx});
      }
    }
  }
}

bool HasHangingSign(const LabelData& data, std::wstring_view text) {
  return data.hangingSign && !text.empty() && (text.front() == L'+' || text.front() == L'-');
}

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

RECT LabelArea(HWND label) {
  // Whatever the text: for moves, new sizes and faces, which are rare.
  RECT rc = RectInParent(label);
  if (const LabelData* data = DataOf(label); data && data->hangingSign) rc.left -= data->signMargin;
  return rc;
}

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
      SetWindowLongPtrW(
          hwnd, GWLP_USERDATA,
          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
      break;
    case WM_NCDESTROY: {
      LabelData* data = DataOf(hwnd);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      delete data;
      break;
    }
    case WM_SETTEXT: {
      const wchar_t* text = reinterpret_cast<const wchar_t*>(lp);
      const std::wstring_view shown = text ? text : L"";
      const std::wstring before = WindowText(hwnd);
      if (before == shown) return TRUE;
      const LRESULT result = DefWindowProcW(hwnd, msg, wp, lp);
      if (IsWindowVisible(hwnd)) {
        // The sign's margin only when a sign comes, goes or changes: a count, with or without a
        // sign, repaints its box alone.
        RECT rc = RectInParent(hwnd);
        const LabelData* data = DataOf(hwnd);
        const bool signBefore = data && HasHangingSign(*data, before);
        const bool signNow = data && HasHangingSign(*data, shown);
        if (signBefore != signNow || (signNow && before.front() != shown.front())) {
          rc.left -= data->signMargin;
        }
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
      SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), STN_CLICKED),
                   reinterpret_cast<LPARAM>(hwnd));
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace detail

void Form::SetFontPoints(Id index, int points) {
  HWND control = ControlHwnd(index);
  if (!control || form_.controls[static_cast<size_t>(index)].kind != Kind::TransparentLabel) return;
  LabelData* data = DataOf(control);
  if (!data || data->points == points) return;
  RECT before = LabelArea(control);
  data->points = points;
  data->MakeFont(defaultFont_.Get());
  RECT rc = LabelArea(control);
  InvalidateArea(hwnd_, &before);
  InvalidateArea(hwnd_, &rc);
}

void Form::SetLabelFace(Id index, std::wstring_view face) {
  HWND control = ControlHwnd(index);
  if (!control || form_.controls[static_cast<size_t>(index)].kind != Kind::TransparentLabel) return;
  LabelData* data = DataOf(control);
  if (!data || data->face == face) return;
  RECT before = LabelArea(control);
  data->face = face;
  data->MakeFont(defaultFont_.Get());
  RECT rc = LabelArea(control);
  InvalidateArea(hwnd_, &before);
  InvalidateArea(hwnd_, &rc);
}

void Form::SetLabelColour(Id index, COLORREF colour) {
  HWND control = ControlHwnd(index);
  if (!control || form_.controls[static_cast<size_t>(index)].kind != Kind::TransparentLabel) return;
  LabelData* data = DataOf(control);
  if (!data || data->colour == colour) return;
  data->colour = colour;
  if (IsWindowVisible(control)) {
    RECT rc = RectInParent(control);
    if (data->hangingSign && HasHangingSign(*data, WindowText(control))) {
      rc.left -= data->signMargin;
    }
    InvalidateArea(hwnd_, &rc);
  }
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
      RECT drawn = box;
      if (data->hangingSign) drawn.left -= data->signMargin;
      RECT overlap;
      if (!IntersectRect(&overlap, &drawn, &area)) continue;
      if (data->lamp) {
        // Smooth enough at the sizes a lamp takes, and drawn the same everywhere.
        GdiObject<HBRUSH> brush(CreateSolidBrush(data->colour));
        const SelectGuard selectedBrush(dc.Get(), brush.Get());
        const SelectGuard selectedPen(dc.Get(), GetStockObject(NULL_PEN));
        Ellipse(dc.Get(), box.left, box.top, box.right + 1, box.bottom + 1);
        continue;
      }
      SelectObject(dc.Get(), data->font ? data->font.Get() : defaultFont_.Get());
      SetTextColor(dc.Get(), IsWindowEnabled(control) ? data->colour : GetSysColor(COLOR_GRAYTEXT));
      const std::wstring whole = WindowText(control);
      std::wstring_view text = whole;
      const UINT format =
          DT_NOPREFIX | (data->centreLine ? (DT_VCENTER | DT_SINGLELINE)
                                          : DT_TOP | (data->wrap ? DT_WORDBREAK : DT_SINGLELINE));
      if (HasHangingSign(*data, text)) {
        // The sign right against the box, the rest where it stands without a sign.
        RECT margin{box.left - data->signMargin, box.top, box.left, box.bottom};
        DrawTextW(dc.Get(), text.data(), 1, &margin, format | DT_RIGHT);
        text.remove_prefix(1);
      }
      DrawTextW(dc.Get(), text.data(), static_cast<int>(text.size()), &box, format | DT_LEFT);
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

}  // namespace vantrel::ui
