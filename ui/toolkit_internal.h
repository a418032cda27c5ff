#pragma once
// What the toolkit's own files share: the window classes, what a label
// carries, and small helpers on child windows. Nothing outside ui/ includes it.

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <string>
#include <string_view>

#include "ui/owned.h"
#include "ui/toolkit.h"

namespace vantrel::ui::detail {

inline constexpr wchar_t kFormClass[] = L"VantrelForm";
inline constexpr wchar_t kLabelClass[] = L"VantrelLabel";
inline constexpr wchar_t kNameProperty[] = L"VantrelName";
inline constexpr int kFirstControlId = 1000;
// Clock texts are sized relative to the monitor's pixel width, so points are
// turned into pixels at the classic 96 per inch whatever the display scaling.
inline constexpr int kPixelsPerInch = 96;

inline HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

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
  bool lamp = false;       // drawn as a disc of `colour` filling the box
  bool hangingSign = false;  // a leading sign is drawn in the margin left of the box
  // The width of that margin in pixels: the widest sign in the label's font.
  int signMargin = 0;
  COLORREF colour = 0;
  GdiObject<HFONT> font;  // empty: drawn with the window's default font
  // Set once the faces have been looked up again after a font was installed.
  // Such a request must not match one made before: a font mapper that keeps
  // its earlier choice for the same request (Wine's does) would go on
  // drawing the substitute face.
  bool afterFontChange = false;

  // Makes the label's font from its face and size; none when it has no face.
  void MakeFont(HFONT fallback);
  bool Drawable() const { return face.empty() || pixels > 0 || points > 0; }
};

// The label's text begins with a sign that it draws in the margin left of its box.
bool HasHangingSign(const LabelData& data, std::wstring_view text);

LabelData* DataOf(HWND label);
std::wstring WindowText(HWND hwnd);
RECT RectInParent(HWND child);
// What a label may draw on: its box, and the margin of a hanging sign left of it (whether or not
// its text has a sign now).
RECT LabelArea(HWND label);
// Marks part of a form for repainting (nullptr: all of it). The form draws its
// labels itself, so the label windows in that part need no repainting of their
// own; leaving them out halves the cost of a changing read-out.
void InvalidateArea(HWND form, const RECT* area);
// The form a window of the form class belongs to; nullptr for other windows.
Form* FormOf(HWND hwnd);
// The window procedure of the label class.
LRESULT CALLBACK LabelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace vantrel::ui::detail
