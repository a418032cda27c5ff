#pragma once
// The clock window's description: a borderless black window with three rows,
// each a caption and a time read-out.

#include "app/toolkit.h"

namespace vantrel::clock_form {

enum Control : int { 标签1, 标签2, 标签3, 北京时间, 开播计时, 结束计时, kControlCount };
enum Timer : int { 时钟1, 时钟2, 时钟3, 时钟4, kTimerCount };

extern const ui::FormDescription kForm;

}  // namespace vantrel::clock_form
