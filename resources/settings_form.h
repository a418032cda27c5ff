#pragma once
// The settings window's description: a borderless window with a tab control
// of four pages and a save button below it.

#include "app/toolkit.h"

namespace vantrel::settings_form {

enum Page : int { kSchedulePage, kDisplayPage, kTimePage, kFontPage };

enum Control : int {
  // Outside the pages.
  选择夹1, 按钮1, 编辑框1, 标签7,
  // Page 1, "参数设置".
  标签1, 日期框1, 编辑框5, 调节器1, 编辑框6, 调节器2, 编辑框7, 调节器3, 标签2, 编辑框2,
  透明标签8, 透明标签5, 编辑框12, 透明标签6, 选择框1,
  // Page 2, "显示设置".
  分组框1, 编辑框9, 透明标签1, 组合框1, 手动偏移调整, 编辑框10, 编辑框11, 按钮4, 透明标签2,
  透明标签3, 透明标签4,
  // Page 3, "校正时间".
  标签5, 标签3, 标签6, 标签4, 按钮2, 标签12, ClockOffsetLabel,
  // Page 4, "字体管理".
  透明标签9, 滑块条1, 透明标签10, 滑块条2, 透明标签11, 滑块条3, 按钮3, 标签11,
  kControlCount
};

enum Timer : int { 时钟1, kTimerCount };

extern const ui::FormDescription kForm;

}  // namespace vantrel::settings_form
