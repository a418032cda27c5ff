#pragma once
// The monitor arrangement window: seven slots around the primary monitor,
// each with a monitor list, the six outer ones with two placement buttons.

#include "app/toolkit.h"

namespace vantrel::monitor_form {

enum Control : int {
  分隔条2, 组合框1, 单选框7, 单选框5,    // left, third block
  分隔条3, 组合框2, 单选框8, 单选框6,    // left, second block
  分组框1, 主显示器, 透明标签1,          // primary
  分隔条4, 组合框3, 单选框1, 单选框4,    // right, second block
  分隔条1, 组合框4, 单选框2, 单选框3,    // right, third block
  分隔条5, 组合框5, 单选框10, 单选框9,   // above
  分隔条6, 组合框6, 单选框12, 单选框11,  // below
  透明标签2,                              // instructions
  kControlCount
};

extern const ui::FormDescription kForm;

}  // namespace vantrel::monitor_form
