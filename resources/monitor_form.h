#pragma once
// The monitor arrangement window: seven slots around the primary monitor,
// each with a monitor list, the six outer ones with two placement buttons.

#include "ui/toolkit.h"

namespace vantrel {

enum class MonitorControl : int {
  LeftThirdFrame, LeftThirdList, LeftThirdTop, LeftThirdBottom,
  LeftSecondFrame, LeftSecondList, LeftSecondTop, LeftSecondBottom,
  PrimaryGroup, PrimaryList, PrimaryCaption,
  RightSecondFrame, RightSecondList, RightSecondTop, RightSecondBottom,
  RightThirdFrame, RightThirdList, RightThirdTop, RightThirdBottom,
  AboveFrame, AboveList, AboveRight, AboveLeft,
  BelowFrame, BelowList, BelowLeft, BelowRight,
  Instructions,
  Count
};

namespace monitor_form {
extern const ui::FormDescription kForm;
}  // namespace monitor_form

}  // namespace vantrel
