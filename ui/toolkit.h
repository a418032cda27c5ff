#pragma once
// The window toolkit: windows and controls built from fixed description
// tables, timers, message boxes and a few general services.
//
// Every control is a real child window whose window text is its current text,
// so WM_GETTEXT, accessibility tools and test probes read what is shown. Each
// control also carries its role name as the window property "VantrelName"
// (a global atom), so a probe can find it by that name.
//
// A form's controls and timers are named by an enumeration of roles in the
// order of its description table (SettingsControl::SaveButton, ClockTimer::End);
// the table's entries carry the same role, checked at compile time.

#include <windows.h>

#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ui/owned.h"
#include "ui/wall_clock_waker.h"

namespace vantrel::ui {

enum class Kind {
  Label,             // static text in the window's default font
  TransparentLabel,  // text only, own face, size, character set and colour
  Edit,
  MultiLineEdit,
  Button,
  CheckBox,
  Radio,
  ComboBox,  // items carry a text and an integer value
  GroupBox,
  Slider,      // horizontal
  Tab,         // pages named by the text, separated by "|"
  DatePicker,  // date only
  Spinner,
  Divider,  // a rectangle outline
  // A list of rows in columns with a header (report view), one row selected
  // at a time; the captions are the text, separated by "|", the widths
  // `columnWidths`.
  ListView,
};

inline constexpr int kNoParent = -1;
inline constexpr int kAllPages = -1;

// A control or timer of a form: a value of the form's role enumeration, or a
// plain index into its description table.
class Id {
 public:
  template <class Role>
    requires std::is_enum_v<Role>
  constexpr Id(Role role) : index_(static_cast<int>(role)) {}
  constexpr Id(int index) : index_(index) {}
  constexpr operator int() const { return index_; }

 private:
  int index_;
};

// The first two fields of a description entry: the role's value and its name,
// spelled once. VANTREL_ROLE(SettingsControl, SaveButton).
#define VANTREL_ROLE(Roles, role) static_cast<int>(Roles::role), #role

struct ControlDescription {
  int role;          // the value of its role, equal to its index in the table
  const char* name;  // the role's name, what a probe finds it by
  Kind kind;
  int left, top, width, height;
  const char* text = "";
  // Transparent labels only: font face (nullptr: the window's default font),
  // size in points, character set, colour.
  const char* face = nullptr;
  int points = 9;
  int charset = DEFAULT_CHARSET;
  COLORREF colour = RGB(0, 0, 0);
  bool visible = true;
  bool enabled = true;
  int page = kAllPages;     // tab page the control sits on
  int parent = kNoParent;   // index of a group box whose client area holds it
  bool wrap = false;        // transparent label: wrap words over several lines
  int fontPixels = 0;       // transparent label: character height in pixels instead of points
  bool captionFont = false; // transparent label: fixed pitch, modern family
  bool centreLine = false;  // transparent label: one line, centred top to bottom in its box
  bool tabStop = true;      // Tab stops here (controls that take input)
  bool lamp = false;        // transparent label: a disc of its colour filling its box, no text
  // Transparent label: a leading "+" or "-" stands in the margin left of the box, so that the
  // characters after it keep the places they have without it.
  bool hangingSign = false;
  int rangeMin = 0, rangeMax = 100, position = 0;  // slider
  std::span<const int> columnWidths = {};         // list view: each column's width
};

struct TimerDescription {
  int role;
  const char* name;
  UINT intervalMs;  // 0 = stopped
};

// True when every entry sits at the index its role names.
template <class Description>
constexpr bool RolesInOrder(std::span<const Description> table) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].role != static_cast<int>(i)) return false;
  }
  return true;
}

struct FormDescription {
  const char* title;
  bool border;
  COLORREF background;
  bool visible;
  int left, top, width, height;
  std::span<const ControlDescription> controls;
  std::span<const TimerDescription> timers;
  bool draggable = false;  // a borderless window moved by dragging its background
  // Positions and sizes are at 96 dots per inch and grow with the display's
  // scaling, as its text does (the clock instead works in physical pixels).
  bool scaleWithDpi = false;
};

enum class Event {
  Clicked,          // button, check box, radio button
  TextChanged,      // edit box
  DateChanged,      // date picker
  SpinnerPressed,   // arg +1 for up, -1 for down
  SliderMoved,      // arg the new position
  SelectionChanged, // combo box, tab control; list view: arg the selected row, -1 for none
  MousePressed,     // left button on a label
};

// One window built from a FormDescription. Subclasses handle its events.
class Form {
 public:
  explicit Form(const FormDescription& description);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Creates the window non-modal, with an owner (nullptr for none). The
  // created event runs inside. False when the window could not be made.
  bool Create(HWND owner);
  // Creates the window, disables the owner and returns when the window closes.
  void RunModal(HWND owner);
  // The keyboard of a dialog for a message of the loop: Tab and Shift+Tab
  // through the controls, the arrow keys within a group, Enter on the focused
  // button. True when the message was used up; a message loop calls it for a
  // modeless form before dispatching.
  bool HandleDialogKey(MSG& msg);

  HWND Hwnd() const { return hwnd_; }
  const FormDescription& Description() const { return form_; }
  bool IsVisible() const;
  void SetVisible(bool visible);
  void Move(int left, int top, int width, int height);
  // Runs the form's destroy handling (timers, OnDestroyed), cuts the object
  // loose from its window and destroys the window. A form destroyed only by
  // its destructor skips OnDestroyed: call Destroy first where it matters.
  void Destroy();

  int IndexOf(std::string_view name) const;  // -1 when there is none
  HWND ControlHwnd(Id index) const;
  std::string Text(Id index) const;
  // Setting an edit box's text raises its text-changed event.
  void SetText(Id index, std::string_view gbk);
  void SetControlVisible(Id index, bool visible);
  void MoveControl(Id index, int left, int top, int width, int height);
  // Transparent labels: a new size in points (0 or below: drawn at 0 height).
  void SetFontPoints(Id index, int points);
  // Transparent labels: the colour their text (or lamp) is drawn in.
  void SetLabelColour(Id index, COLORREF colour);
  // Transparent labels: the face their text is drawn in from now on.
  void SetLabelFace(Id index, std::wstring_view face);
  // Transparent labels look their faces up again, after a font was installed.
  void RecreateFonts();

  // Check boxes and radio buttons.
  bool Checked(Id index) const;
  void SetChecked(Id index, bool checked);
  // Combo boxes.
  void AddItem(Id index, std::string_view text, int value);
  int SelectedItem(Id index) const;  // -1 for none
  void SelectItem(Id index, int item);
  int ItemValue(Id index, int item) const;
  std::string ItemText(Id index, int item) const;
  int ItemCount(Id index) const;
  // Sliders; setting the position raises no event and clamps to the range.
  int SliderPosition(Id index) const;
  void SetSliderPosition(Id index, int position);
  // Date pickers: year, month, day. Setting raises the date-changed event.
  void GetDate(Id index, int& year, int& month, int& day) const;
  void SetDate(Id index, int year, int month, int day);
  // List views. Texts are UTF-16: a row may hold what GBK cannot. Setting the
  // rows raises no event and leaves no row selected.
  void SetRows(Id index, const std::vector<std::vector<std::wstring>>& rows);
  int RowCount(Id index) const;
  std::wstring RowText(Id index, int row, int column) const;
  void SetRowText(Id index, int row, int column, const std::wstring& text);
  int SelectedRow(Id index) const;  // -1 for none
  // Selects a row (-1: none) and scrolls it into view; raises no event.
  void SelectRow(Id index, int row);

  // Tab control: the selected page.
  int SelectedPage(Id index) const;
  void SelectPage(Id index, int page);

  // Draws the form's background and labels within `area` (client
  // coordinates) onto `target`, whose origin lies at `targetOrigin`.
  void PaintArea(HDC target, RECT area, POINT targetOrigin);

  // Timers, by their index in the description. Setting the interval a running timer
  // already has leaves it running undisturbed.
  void SetTimerInterval(Id timer, UINT intervalMs);
  UINT TimerInterval(Id timer) const { return timerIntervals_[static_cast<size_t>(timer)]; }
  // Timers whose interval divides a second tick once in each interval of the
  // wall clock (a 100 ms timer once in each tenth of a second), and at each
  // whole second within about a millisecond of it, so that a read-out changes
  // right after the second changes. Timers due at the same boundary tick in the
  // order of the description, and aligned forms in the order they were aligned.
  void AlignTimersToWallClock(bool on);

 protected:
  virtual void OnCreated() {}
  virtual void OnTimer(int /*timer*/) {}
  virtual void OnEvent(int /*index*/, Event /*event*/, int /*arg*/) {}
  // The window is about to go, by Destroy or otherwise; the object is whole.
  virtual void OnDestroyed() {}
  // Messages not handled by the toolkit; return true when handled.
  virtual bool OnMessage(UINT /*msg*/, WPARAM /*wp*/, LPARAM /*lp*/, LRESULT& /*result*/) {
    return false;
  }

 private:
  friend void InitializeToolkit();
  static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
  // The wall-clock wake and WM_TIMER (form_timers.cpp); true when `msg` was one.
  bool HandleTimerMessage(UINT msg, WPARAM wp, LPARAM lp);
  void CreateControls();
  void Paint();
  // Shows the controls of the tab control's selected page, hides the others.
  void ShowSelectedPage();
  int IndexOfHwnd(HWND control) const;
  void ApplyVisibility(int index);
  // Whether a timer of this interval ticks on the wall clock's boundaries.
  bool OnWallClock(UINT intervalMs) const;
  // Starts, moves or stops the shared window timer and waker that tick the
  // forms aligned to the wall clock (see form_timers.cpp).
  static void UpdateWallClockWaker();
  // Adds this form to the aligned forms, or takes it out.
  void JoinWallClock(bool on);
  // A wake of the shared waker, just before a second: waits for the second,
  // then ticks.
  static void OnWallClockWake(WPARAM wp, LPARAM lp);
  // Every aligned form ticks the timers due at `now` (file-time ticks), in turn.
  static void TickAllWallClockForms(LONGLONG now);
  void TickWallClock(LONGLONG now);
  void MakePageBrush();
  // The toolkit's and then the subclass's destroy handling, once per window.
  void WindowGoing();
  // Timers and name properties: what the window holds of the toolkit's.
  void ReleaseWindowState();
  // Cuts the object loose from its window: no message reaches it after this.
  void Detach();

  const FormDescription& form_;
  HWND hwnd_ = nullptr;
  GdiObject<HBRUSH> background_;
  GdiObject<HBRUSH> pageBrush_;  // the tab control's body, for controls on its pages
  HWND tab_ = nullptr;
  GdiObject<HFONT> defaultFont_;
  std::vector<HWND> controls_;
  std::vector<UINT> timerIntervals_;
  std::vector<bool> wanted_;       // visible flag of each control, whatever page is shown
  HWND settingText_ = nullptr;     // edit box whose text the program is setting
  HWND settingRows_ = nullptr;     // list view whose rows or selection the program is setting
  int Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }

  bool modal_ = false;
  bool going_ = false;  // the destroy handling has run for the current window
  int dpi_ = 96;
  bool aligned_ = false;
  // Per timer: the last wall-clock boundary it ticked at, in its own intervals.
  std::vector<LONGLONG> lastBoundary_;
};

// The message box: text, title and MB_ flags; returns IDOK, IDCANCEL and so on.
int ShowMessage(HWND owner, std::string_view text, std::string_view title, UINT flags);
// Lets pending window messages run, from inside a handler.
void ProcessPendingEvents();
// The full path of the executable, or "" where Windows cannot say.
std::wstring ExecutablePath();
// The folder of the executable, without a trailing separator.
std::wstring ProgramDirectory();
// Registers the window classes and common controls; call once before any Form.
void InitializeToolkit();

}  // namespace vantrel::ui
