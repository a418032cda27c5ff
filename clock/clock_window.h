#pragma once
// The studio display: a borderless black window with three rows, each a
// caption and a large seven-segment time read-out.

#include <functional>
#include <string_view>

#include "app/toolkit.h"
#include "resources/clock_form.h"

namespace vantrel {

struct ClockLayout;

class ClockWindow : public ui::Form {
 public:
  ClockWindow();

  // The window-created event runs this; start-up plugs its sequence in here.
  std::function<void()> onCreated;
  // Timer ticks, by timer (时钟1 to 时钟4).
  std::function<void(clock_form::Timer)> onTick;
  // A request to close the window (Alt+F4, WM_CLOSE); nothing when unset.
  std::function<void()> onCloseRequest;

  void SetLabelText(clock_form::Control control, std::string_view gbk) { SetText(control, gbk); }
  std::string LabelText(clock_form::Control control) const { return Text(control); }
  // Stops the end timer and shows 00:00:00 on the end row: what a move of the start does at once,
  // so that no tick counts towards an end the start no longer has.
  void ResetEndCountdown();
  // Moves and sizes the window and its six labels.
  void ApplyLayout(const ClockLayout& layout);
  // Sizes the window to monitor `monitorNumber` (1 = the first), puts it at
  // left, top and places and scales the labels from the display settings.
  void RefreshFonts() { RecreateFonts(); }
  void LayOut(int monitorNumber, int left, int top, int textMargin, int digitMargin, int fontSize);

 protected:
  void OnCreated() override;
  void OnTimer(int timer) override;
  void OnDestroyed() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
};

}  // namespace vantrel
