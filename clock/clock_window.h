#pragma once
// The studio display: a borderless black window with three rows, each a
// caption and a large seven-segment time read-out.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "clock/readout_face_win.h"
#include "resources/clock_form.h"
#include "ui/toolkit.h"

namespace vantrel {

struct ClockLayout;

class ClockWindow : public ui::Form {
 public:
  ClockWindow();

  // The window-created event runs this; start-up plugs its sequence in here.
  std::function<void()> onCreated;
  // Timer ticks, by timer.
  std::function<void(ClockTimer)> onTick;
  // A request to close the window (Alt+F4, WM_CLOSE); nothing when unset.
  std::function<void()> onCloseRequest;

  // The schedule changed (a save); the owner has the rows follow it at once.
  std::function<void()> onScheduleChanged;
  // The system reported a change of the PC clock (WM_TIMECHANGE).
  std::function<void()> onTimeChanged;

  void SetLabelText(ClockControl label, std::string_view gbk) { SetText(label, gbk); }
  std::string LabelText(ClockControl label) const { return Text(label); }
  // Whoever changes the schedule calls this, so that no row counts towards a start or an end the
  // schedule no longer has, not even until the timers' next ticks.
  void ScheduleChanged() {
    if (onScheduleChanged) onScheduleChanged();
  }
  // Moves and sizes the window and its six labels.
  void ApplyLayout(const ClockLayout& layout);
  // Sizes the window to monitor `monitorNumber` (1 = the first), puts it at
  // left, top and places and scales the labels from the display settings.
  void RefreshFonts() { RecreateFonts(); }
  void LayOut(int monitorNumber, int left, int top, int textMargin, int digitMargin, int fontSize);
  // The line with the programme's name under the rows (UTF-8). When it comes or goes, the
  // window is laid out again with the last display settings: the rows make room for it.
  void ShowNameLine(std::string_view utf8);
  void HideNameLine();
  // The face the read-outs are drawn in (kReadoutFace unless it could not be used).
  const std::wstring& ReadoutFaceName() const { return readoutFace_.Face(); }

 protected:
  void OnCreated() override;
  void OnTimer(int timer) override;
  void OnDestroyed() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  void SetNameLineShown(bool shown);

  bool zoneRefreshPosted_ = false;
  bool nameLineShown_ = false;
  // The display settings of the last layout, for laying out again when the name line comes or
  // goes; none before the first.
  struct LayoutSettings {
    int monitorNumber, left, top, textMargin, digitMargin, fontSize;
  };
  std::optional<LayoutSettings> layoutSettings_;
  // Loaded before the window and its fonts are made, kept as long as it lives.
  ReadoutFace readoutFace_;
};

}  // namespace vantrel
