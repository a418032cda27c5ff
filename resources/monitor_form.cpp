#include "resources/monitor_form.h"

namespace vantrel::monitor_form {

namespace {

using ui::ControlDescription;
using ui::Kind;

constexpr ControlDescription InGroup(ControlDescription c) {
  c.parent = static_cast<int>(MonitorControl::PrimaryGroup);
  return c;
}

constexpr ControlDescription Instructions() {
  ControlDescription c{VANTREL_ROLE(MonitorControl, Instructions), Kind::TransparentLabel, 472, 177, 232, 64,
                "请根据电脑系统设置里的显示器编号和所在位置进行选择设置，程序将自动计算偏移数据，"
                "如有显示不正常可以在上层界面处进行微调。"};
  c.face = "黑体";
  c.charset = GB2312_CHARSET;
  c.fontPixels = 12;
  c.colour = RGB(128, 128, 128);
  c.wrap = true;
  return c;
}

constexpr ControlDescription kControls[] = {
    {VANTREL_ROLE(MonitorControl, LeftThirdFrame), Kind::Divider, 4, 73, 140, 95},
    {VANTREL_ROLE(MonitorControl, LeftThirdList), Kind::ComboBox, 16, 113, 120, 20},
    {VANTREL_ROLE(MonitorControl, LeftThirdTop), Kind::Radio, 8, 81, 96, 24, "左第三块偏上"},
    {VANTREL_ROLE(MonitorControl, LeftThirdBottom), Kind::Radio, 7, 143, 97, 24, "左第三块偏下"},

    {VANTREL_ROLE(MonitorControl, LeftSecondFrame), Kind::Divider, 150, 73, 140, 95},
    {VANTREL_ROLE(MonitorControl, LeftSecondList), Kind::ComboBox, 157, 113, 120, 20},
    {VANTREL_ROLE(MonitorControl, LeftSecondTop), Kind::Radio, 157, 81, 99, 24, "左第二块偏上"},
    {VANTREL_ROLE(MonitorControl, LeftSecondBottom), Kind::Radio, 157, 143, 99, 24, "左第二块偏下"},

    {VANTREL_ROLE(MonitorControl, PrimaryGroup), Kind::GroupBox, 296, 81, 160, 88, ""},
    InGroup({VANTREL_ROLE(MonitorControl, PrimaryList), Kind::ComboBox, 16, 32, 120, 20}),
    InGroup({VANTREL_ROLE(MonitorControl, PrimaryCaption), Kind::TransparentLabel, 47, 9, 56, 28, "主显示器"}),

    {VANTREL_ROLE(MonitorControl, RightSecondFrame), Kind::Divider, 460, 73, 140, 95},
    {VANTREL_ROLE(MonitorControl, RightSecondList), Kind::ComboBox, 470, 113, 120, 20},
    {VANTREL_ROLE(MonitorControl, RightSecondTop), Kind::Radio, 470, 81, 98, 24, "右第二块偏上"},
    {VANTREL_ROLE(MonitorControl, RightSecondBottom), Kind::Radio, 470, 143, 98, 24, "右第二块偏下"},

    {VANTREL_ROLE(MonitorControl, RightThirdFrame), Kind::Divider, 608, 73, 140, 95},
    {VANTREL_ROLE(MonitorControl, RightThirdList), Kind::ComboBox, 619, 113, 120, 20},
    {VANTREL_ROLE(MonitorControl, RightThirdTop), Kind::Radio, 616, 81, 96, 24, "右第三块偏上"},
    {VANTREL_ROLE(MonitorControl, RightThirdBottom), Kind::Radio, 616, 143, 96, 24, "右第三块偏下"},

    {VANTREL_ROLE(MonitorControl, AboveFrame), Kind::Divider, 298, 10, 166, 65},
    {VANTREL_ROLE(MonitorControl, AboveList), Kind::ComboBox, 315, 25, 120, 20},
    {VANTREL_ROLE(MonitorControl, AboveRight), Kind::Radio, 303, 49, 75, 24, "上面偏右"},
    {VANTREL_ROLE(MonitorControl, AboveLeft), Kind::Radio, 383, 49, 80, 24, "上面偏左"},

    {VANTREL_ROLE(MonitorControl, BelowFrame), Kind::Divider, 298, 170, 166, 65},
    {VANTREL_ROLE(MonitorControl, BelowList), Kind::ComboBox, 316, 207, 120, 20},
    {VANTREL_ROLE(MonitorControl, BelowLeft), Kind::Radio, 305, 175, 80, 24, "下面偏左"},
    {VANTREL_ROLE(MonitorControl, BelowRight), Kind::Radio, 382, 175, 80, 24, "下面偏右"},

    Instructions(),
};
static_assert(std::size(kControls) == static_cast<size_t>(MonitorControl::Count));
static_assert(ui::RolesInOrder<ControlDescription>(kControls));

}  // namespace

const ui::FormDescription kForm{
    "自动计算", true, GetSysColor(COLOR_BTNFACE), true, 0, 0, 761, 273, kControls, {}, false, true,
};

}  // namespace vantrel::monitor_form
