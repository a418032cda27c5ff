#include "resources/settings_form.h"

namespace vantrel::settings_form {

namespace {

using ui::ControlDescription;
using ui::Kind;

constexpr char kRightsNote[] = "请使用“以管理员身份运行”后再进行安装，不然软件权限不够！";

constexpr ControlDescription On(int page, ControlDescription c) {
  c.page = page;
  return c;
}

constexpr ControlDescription Disabled(ControlDescription c) {
  c.enabled = false;
  return c;
}

constexpr ControlDescription Slider(const char* name, int left, int top, int width, int height, int low,
                             int high, int position) {
  ControlDescription c{name, Kind::Slider, left, top, width, height};
  c.rangeMin = low;
  c.rangeMax = high;
  c.position = position;
  c.page = kFontPage;
  return c;
}

constexpr ControlDescription Inside(int group, ControlDescription c) {
  c.parent = group;
  return c;
}

constexpr ControlDescription Grey(ControlDescription c) {
  c.colour = RGB(128, 128, 128);
  c.wrap = true;
  return c;
}

const ControlDescription kControls[] = {
    {"选择夹1", Kind::Tab, 0, 0, 416, 208, "参数设置|显示设置|校正时间|字体管理"},
    {"按钮1", Kind::Button, 144, 216, 128, 30, "保存"},
    // Below the window's lower edge: never seen, holds the composed start.
    {"编辑框1", Kind::Edit, 64, 272, 136, 32, ""},
    // Credits: the product and its version; a click opens the maker's page.
    {"标签7", Kind::Label, 288, 224, 208, 40, "Vantrel 1.7.0.0"},

    On(kSchedulePage, {"标签1", Kind::Label, 8, 72, 88, 32, "开播时间："}),
    On(kSchedulePage, {"日期框1", Kind::DatePicker, 112, 80, 112, 24}),
    On(kSchedulePage, {"编辑框5", Kind::Edit, 233, 80, 30, 20}),
    On(kSchedulePage, {"调节器1", Kind::Spinner, 262, 80, 20, 20}),
    On(kSchedulePage, {"编辑框6", Kind::Edit, 291, 80, 30, 20}),
    On(kSchedulePage, {"调节器2", Kind::Spinner, 317, 80, 20, 20}),
    On(kSchedulePage, {"编辑框7", Kind::Edit, 343, 80, 30, 20}),
    On(kSchedulePage, {"调节器3", Kind::Spinner, 371, 80, 20, 20}),
    On(kSchedulePage, {"标签2", Kind::Label, 8, 112, 88, 32, "节目时长："}),
    On(kSchedulePage, {"编辑框2", Kind::Edit, 112, 116, 40, 24}),
    On(kSchedulePage, {"透明标签8", Kind::TransparentLabel, 152, 112, 32, 32, "分钟"}),
    On(kSchedulePage, {"透明标签5", Kind::TransparentLabel, 224, 114, 100, 28, "自动重置等待时间："}),
    On(kSchedulePage, {"编辑框12", Kind::Edit, 336, 116, 32, 24}),
    On(kSchedulePage, {"透明标签6", Kind::TransparentLabel, 376, 108, 24, 40, "秒"}),
    On(kSchedulePage, {"选择框1", Kind::CheckBox, 112, 152, 200, 24, "节目结束后自动重置日期"}),

    On(kDisplayPage, {"分组框1", Kind::GroupBox, 16, 32, 200, 120, "已检测到的显示器"}),
    On(kDisplayPage, Inside(分组框1, Disabled({"编辑框9", Kind::MultiLineEdit, 8, 24, 184, 88}))),
    On(kDisplayPage, {"透明标签1", Kind::TransparentLabel, 240, 32, 96, 24, "选择输出显示器"}),
    On(kDisplayPage, {"组合框1", Kind::ComboBox, 240, 56, 120, 20}),
    On(kDisplayPage, {"手动偏移调整", Kind::TransparentLabel, 240, 80, 120, 16, "手动偏移调整"}),
    On(kDisplayPage, {"编辑框10", Kind::Edit, 240, 99, 40, 24, "0"}),
    On(kDisplayPage, {"编辑框11", Kind::Edit, 288, 99, 56, 24, "0"}),
    On(kDisplayPage, {"按钮4", Kind::Button, 352, 97, 56, 24, "自动计算"}),
    On(kDisplayPage, {"透明标签2", Kind::TransparentLabel, 240, 121, 48, 24, "左边"}),
    On(kDisplayPage, {"透明标签3", Kind::TransparentLabel, 288, 121, 48, 24, "顶边"}),
    On(kDisplayPage,
       Grey({"透明标签4", Kind::TransparentLabel, 16, 160, 384, 64,
             "所有偏移参数都是相对于主屏幕（1号屏）的左上角来设置的，高于主屏幕顶边数组为负，"
             "在主屏幕左边，左边值为负，如果发现显示异常可以手动调整对应参数。"})),

    On(kTimePage, {"标签5", Kind::Label, 24, 48, 80, 24, "本地时间："}),
    On(kTimePage, {"标签3", Kind::Label, 128, 48, 208, 24, "标签"}),
    On(kTimePage, {"标签6", Kind::Label, 24, 72, 80, 32, "北京时间："}),
    On(kTimePage, {"标签4", Kind::Label, 128, 72, 200, 32, "标签"}),
    On(kTimePage, {"按钮2", Kind::Button, 96, 120, 128, 30, "NTP校时"}),
    On(kTimePage, {"标签12", Kind::Label, 8, 168, 352, 24, kRightsNote}),
    // Under the Beijing time: this PC's offset and the round trip, or no answer.
    On(kTimePage, {"ClockOffsetLabel", Kind::Label, 128, 104, 280, 16, ""}),

    On(kFontPage, {"透明标签9", Kind::TransparentLabel, 16, 40, 64, 24, "文字微调"}),
    Slider("滑块条1", 83, 40, 250, 40, 0, 20, 10),
    On(kFontPage, {"透明标签10", Kind::TransparentLabel, 16, 77, 64, 24, "数字微调"}),
    Slider("滑块条2", 83, 76, 250, 40, 20, 40, 30),
    On(kFontPage, {"透明标签11", Kind::TransparentLabel, 16, 112, 64, 24, "字体大小"}),
    Slider("滑块条3", 83, 112, 250, 48, 200, 400, 300),
    On(kFontPage, {"按钮3", Kind::Button, 344, 40, 56, 112, "首次使用安装字体"}),
    On(kFontPage, {"标签11", Kind::Label, 16, 176, 352, 24, kRightsNote}),
};
static_assert(std::size(kControls) == kControlCount);

const ui::TimerDescription kTimers[] = {
    {"时钟1", 100},  // the time page's read-outs
};

}  // namespace

const ui::FormDescription kForm{
    "参数设置", false, GetSysColor(COLOR_BTNFACE), true, 50, 50, 417, 254, kControls, kTimers,
    true, true,
};

}  // namespace vantrel::settings_form
