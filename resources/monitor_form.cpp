#include "resources/monitor_form.h"

namespace vantrel::monitor_form {

namespace {

using ui::ControlDescription;
using ui::Kind;

constexpr ControlDescription InGroup(ControlDescription c) {
  c.parent = 分组框1;
  return c;
}

constexpr ControlDescription Instructions() {
  ControlDescription c{"透明标签2", Kind::TransparentLabel, 472, 177, 232, 64,
                "请根据电脑系统设置里的显示器编号和所在位置进行选择设置，程序将自动计算偏移数据，"
                "如有显示不正常可以在上层界面处进行微调。"};
  c.face = "黑体";
  c.charset = GB2312_CHARSET;
  c.fontPixels = 12;
  c.colour = RGB(128, 128, 128);
  c.wrap = true;
  return c;
}

const ControlDescription kControls[] = {
    {"分隔条2", Kind::Divider, 4, 73, 140, 95},
    {"组合框1", Kind::ComboBox, 16, 113, 120, 20},
    {"单选框7", Kind::Radio, 8, 81, 96, 24, "左第三块偏上"},
    {"单选框5", Kind::Radio, 7, 143, 97, 24, "左第三块偏下"},

    {"分隔条3", Kind::Divider, 150, 73, 140, 95},
    {"组合框2", Kind::ComboBox, 157, 113, 120, 20},
    {"单选框8", Kind::Radio, 157, 81, 99, 24, "左第二块偏上"},
    {"单选框6", Kind::Radio, 157, 143, 99, 24, "左第二块偏下"},

    {"分组框1", Kind::GroupBox, 296, 81, 160, 88, ""},
    InGroup({"主显示器", Kind::ComboBox, 16, 32, 120, 20}),
    InGroup({"透明标签1", Kind::TransparentLabel, 47, 9, 56, 28, "主显示器"}),

    {"分隔条4", Kind::Divider, 460, 73, 140, 95},
    {"组合框3", Kind::ComboBox, 470, 113, 120, 20},
    {"单选框1", Kind::Radio, 470, 81, 98, 24, "右第二块偏上"},
    {"单选框4", Kind::Radio, 470, 143, 98, 24, "右第二块偏下"},

    {"分隔条1", Kind::Divider, 608, 73, 140, 95},
    {"组合框4", Kind::ComboBox, 619, 113, 120, 20},
    {"单选框2", Kind::Radio, 616, 81, 96, 24, "右第三块偏上"},
    {"单选框3", Kind::Radio, 616, 143, 96, 24, "右第三块偏下"},

    {"分隔条5", Kind::Divider, 298, 10, 166, 65},
    {"组合框5", Kind::ComboBox, 315, 25, 120, 20},
    {"单选框10", Kind::Radio, 303, 49, 75, 24, "上面偏右"},
    {"单选框9", Kind::Radio, 383, 49, 80, 24, "上面偏左"},

    {"分隔条6", Kind::Divider, 298, 170, 166, 65},
    {"组合框6", Kind::ComboBox, 316, 207, 120, 20},
    {"单选框12", Kind::Radio, 305, 175, 80, 24, "下面偏左"},
    {"单选框11", Kind::Radio, 382, 175, 80, 24, "下面偏右"},

    Instructions(),
};
static_assert(std::size(kControls) == kControlCount);

}  // namespace

const ui::FormDescription kForm{
    "自动计算", true, GetSysColor(COLOR_BTNFACE), true, 0, 0, 761, 273, kControls, {}, false, true,
};

}  // namespace vantrel::monitor_form
