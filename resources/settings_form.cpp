#include "resources/settings_form.h"

namespace vantrel::settings_form {

namespace {

using ui::ControlDescription;
using ui::Kind;

constexpr char kRightsNote[] = "请使用“以管理员身份运行”后再进行安装，不然软件权限不够！";

constexpr ControlDescription On(SettingsPage page, ControlDescription c) {
  c.page = static_cast<int>(page);
  return c;
}

constexpr ControlDescription NoTabStop(ControlDescription c) {
  c.tabStop = false;
  return c;
}

constexpr ControlDescription Disabled(ControlDescription c) {
  c.enabled = false;
  return c;
}

constexpr ControlDescription Slider(int role, const char* name, int left, int top, int width, int height, int low,
                             int high, int position) {
  ControlDescription c{role, name, Kind::Slider, left, top, width, height};
  c.rangeMin = low;
  c.rangeMax = high;
  c.position = position;
  c.page = static_cast<int>(SettingsPage::Font);
  return c;
}

// A line of the colour preview: a time in one of the clock's colours.
constexpr ControlDescription Preview(int role, const char* name, int top, const char* text,
                                     COLORREF colour) {
  ControlDescription c{role, name, Kind::TransparentLabel, 16, top, 150, 24, text};
  c.face = "黑体";
  c.points = 14;
  c.charset = GB2312_CHARSET;
  c.colour = colour;
  c.centreLine = true;
  c.page = static_cast<int>(SettingsPage::Reminders);
  c.parent = static_cast<int>(SettingsControl::PreviewGroup);
  return c;
}

constexpr ControlDescription Inside(SettingsControl group, ControlDescription c) {
  c.parent = static_cast<int>(group);
  return c;
}

constexpr ControlDescription Grey(ControlDescription c) {
  c.colour = RGB(128, 128, 128);
  c.wrap = true;
  return c;
}

// The rundown's list: a mark for the programme on air and the next one, then
// the four fields of an item; the edit boxes below stand under their columns.
constexpr int kRundownColumns[] = {36, 62, 58, 136, 86};

constexpr ControlDescription RundownList(ControlDescription c) {
  c.columnWidths = kRundownColumns;
  return c;
}

constexpr ControlDescription kControls[] = {
    {VANTREL_ROLE(SettingsControl, Pages), Kind::Tab, 0, 0, 416, 208, "参数设置|显示设置|校正时间|字体管理|远程控制|提醒|节目单|联动"},
    {VANTREL_ROLE(SettingsControl, SaveButton), Kind::Button, 144, 216, 128, 30, "保存"},
    // Below the window's lower edge: never seen, shows the composed start to
    // accessibility tools; Tab passes it by.
    NoTabStop({VANTREL_ROLE(SettingsControl, ComposedStart), Kind::Edit, 64, 272, 136, 32, ""}),
    // Credits: the product and its version; a click opens the maker's page.
    {VANTREL_ROLE(SettingsControl, Credits), Kind::Label, 288, 224, 208, 40, "Vantrel 1.7.0.0"},

    On(SettingsPage::Schedule, {VANTREL_ROLE(SettingsControl, StartCaption), Kind::Label, 8, 72, 88, 32, "开播时间："}),
    On(SettingsPage::Schedule, {VANTREL_ROLE(SettingsControl, StartDate), Kind::DatePicker, 112, 80, 112, 24}),
    On(SettingsPage::Schedule, {VANTREL_ROLE(SettingsControl, StartHour), Kind::Edit, 233, 80, 30, 20}),
    On(SettingsPage::Schedule, {VANTREL_ROLE(SettingsControl, StartHourSpin), Kind::Spinner, 262, 80, 20, 20}),
    On(SettingsPage::Schedule, {VANTREL_ROLE(SettingsControl, StartMinute), Kind::Edit, 291, 80, 30, 20}),
    On(SettingsPage::Schedule, {VANTREL_ROLE(SettingsControl, StartMinuteSpin), Kind::Spinner, 317, 80, 20, 20}),
    On(SettingsPage::Schedule, {VANTREL_ROLE(SettingsControl, StartSecond), Kind::Edit, 343, 80, 30, 20}),
    On(SettingsPage::Schedule, {VANTREL_ROLE(SettingsControl, StartSecondSpin), Kind::Spinner, 371, 80, 20, 20}),
    On(SettingsPage::Schedule, {VANTREL_ROLE(SettingsControl, LengthCaption), Kind::Label, 8, 112, 88, 32, "节目时长："}),
    On(SettingsPage::Schedule, {VANTREL_ROLE(SettingsControl, ProgrammeMinutes), Kind::Edit, 112, 116, 40, 24}),
    On(SettingsPage::Schedule, {VANTREL_ROLE(SettingsControl, MinutesUnit), Kind::TransparentLabel, 152, 112, 32, 32, "分钟"}),
    On(SettingsPage::Schedule, {VANTREL_ROLE(SettingsControl, ResetWaitCaption), Kind::TransparentLabel, 224, 114, 100, 28, "自动重置等待时间："}),
    On(SettingsPage::Schedule, {VANTREL_ROLE(SettingsControl, ResetWait), Kind::Edit, 336, 116, 32, 24}),
    On(SettingsPage::Schedule, {VANTREL_ROLE(SettingsControl, SecondsUnit), Kind::TransparentLabel, 376, 108, 24, 40, "秒"}),
    On(SettingsPage::Schedule, {VANTREL_ROLE(SettingsControl, AutoReset), Kind::CheckBox, 112, 152, 200, 24, "节目结束后自动重置日期"}),

    On(SettingsPage::Display, {VANTREL_ROLE(SettingsControl, MonitorsGroup), Kind::GroupBox, 16, 32, 200, 120, "已检测到的显示器"}),
    On(SettingsPage::Display, Inside(SettingsControl::MonitorsGroup, Disabled({VANTREL_ROLE(SettingsControl, MonitorList), Kind::MultiLineEdit, 8, 24, 184, 88}))),
    On(SettingsPage::Display, {VANTREL_ROLE(SettingsControl, MonitorCaption), Kind::TransparentLabel, 240, 32, 96, 24, "选择输出显示器"}),
    On(SettingsPage::Display, {VANTREL_ROLE(SettingsControl, Monitor), Kind::ComboBox, 240, 56, 120, 20}),
    On(SettingsPage::Display, {VANTREL_ROLE(SettingsControl, OffsetCaption), Kind::TransparentLabel, 240, 80, 120, 16, "手动偏移调整"}),
    On(SettingsPage::Display, {VANTREL_ROLE(SettingsControl, OffsetLeft), Kind::Edit, 240, 99, 40, 24, "0"}),
    On(SettingsPage::Display, {VANTREL_ROLE(SettingsControl, OffsetTop), Kind::Edit, 288, 99, 56, 24, "0"}),
    On(SettingsPage::Display, {VANTREL_ROLE(SettingsControl, ArrangeButton), Kind::Button, 352, 97, 56, 24, "自动计算"}),
    On(SettingsPage::Display, {VANTREL_ROLE(SettingsControl, OffsetLeftCaption), Kind::TransparentLabel, 240, 121, 48, 16, "左边"}),
    On(SettingsPage::Display, {VANTREL_ROLE(SettingsControl, OffsetTopCaption), Kind::TransparentLabel, 288, 121, 48, 16, "顶边"}),
    On(SettingsPage::Display,
       Grey({VANTREL_ROLE(SettingsControl, OffsetNote), Kind::TransparentLabel, 16, 160, 384, 64,
             "所有偏移参数都是相对于主屏幕（1号屏）的左上角来设置的，高于主屏幕顶边数组为负，"
             "在主屏幕左边，左边值为负，如果发现显示异常可以手动调整对应参数。"})),
    // With a rundown: the programme's name under the clock's rows; off, the rows as they are.
    On(SettingsPage::Display, {VANTREL_ROLE(SettingsControl, NameLine), Kind::CheckBox, 240, 138, 168, 20, "显示节目名称"}),

    On(SettingsPage::Time, {VANTREL_ROLE(SettingsControl, LocalTimeCaption), Kind::Label, 24, 48, 80, 24, "本地时间："}),
    On(SettingsPage::Time, {VANTREL_ROLE(SettingsControl, LocalTime), Kind::Label, 128, 48, 208, 24, "标签"}),
    On(SettingsPage::Time, {VANTREL_ROLE(SettingsControl, BeijingTimeCaption), Kind::Label, 24, 72, 80, 32, "北京时间："}),
    On(SettingsPage::Time, {VANTREL_ROLE(SettingsControl, BeijingTime), Kind::Label, 128, 72, 200, 32, "标签"}),
    On(SettingsPage::Time, {VANTREL_ROLE(SettingsControl, SyncButton), Kind::Button, 96, 120, 128, 30, "NTP校时"}),
    On(SettingsPage::Time, {VANTREL_ROLE(SettingsControl, SyncRightsNote), Kind::Label, 8, 168, 352, 24, kRightsNote}),
    // Under the Beijing time: this PC's offset and the round trip, or no answer.
    On(SettingsPage::Time, {VANTREL_ROLE(SettingsControl, ClockOffsetLabel), Kind::Label, 128, 104, 280, 16, ""}),

    On(SettingsPage::Font, {VANTREL_ROLE(SettingsControl, TextMarginCaption), Kind::TransparentLabel, 16, 40, 64, 24, "文字微调"}),
    Slider(VANTREL_ROLE(SettingsControl, TextMargin), 83, 40, 250, 40, 0, 20, 10),
    On(SettingsPage::Font, {VANTREL_ROLE(SettingsControl, DigitMarginCaption), Kind::TransparentLabel, 16, 77, 64, 24, "数字微调"}),
    Slider(VANTREL_ROLE(SettingsControl, DigitMargin), 83, 76, 250, 40, 20, 40, 30),
    On(SettingsPage::Font, {VANTREL_ROLE(SettingsControl, FontSizeCaption), Kind::TransparentLabel, 16, 112, 64, 24, "字体大小"}),
    Slider(VANTREL_ROLE(SettingsControl, FontSize), 83, 112, 250, 48, 200, 400, 300),
    On(SettingsPage::Font, {VANTREL_ROLE(SettingsControl, InstallFontButton), Kind::Button, 344, 40, 56, 112, "首次使用安装字体"}),
    On(SettingsPage::Font, {VANTREL_ROLE(SettingsControl, FontRightsNote), Kind::Label, 16, 176, 352, 24, kRightsNote}),

    On(SettingsPage::Reminders, {VANTREL_ROLE(SettingsControl, WarningCaption), Kind::TransparentLabel, 16, 40, 96, 24, "结束预警秒数"}),
    On(SettingsPage::Reminders, {VANTREL_ROLE(SettingsControl, WarningSeconds), Kind::Edit, 112, 38, 48, 22}),
    On(SettingsPage::Reminders, {VANTREL_ROLE(SettingsControl, WarningUnit), Kind::TransparentLabel, 164, 40, 24, 24, "秒"}),
    On(SettingsPage::Reminders, {VANTREL_ROLE(SettingsControl, DangerCaption), Kind::TransparentLabel, 16, 70, 96, 24, "结束危险秒数"}),
    On(SettingsPage::Reminders, {VANTREL_ROLE(SettingsControl, DangerSeconds), Kind::Edit, 112, 68, 48, 22}),
    On(SettingsPage::Reminders, {VANTREL_ROLE(SettingsControl, DangerUnit), Kind::TransparentLabel, 164, 70, 24, 24, "秒"}),
    On(SettingsPage::Reminders, {VANTREL_ROLE(SettingsControl, BlinkCaption), Kind::TransparentLabel, 16, 100, 96, 24, "闪烁秒数"}),
    On(SettingsPage::Reminders, {VANTREL_ROLE(SettingsControl, BlinkSeconds), Kind::Edit, 112, 98, 48, 22}),
    On(SettingsPage::Reminders, {VANTREL_ROLE(SettingsControl, BlinkUnit), Kind::TransparentLabel, 164, 100, 24, 24, "秒"}),
    On(SettingsPage::Reminders, {VANTREL_ROLE(SettingsControl, Overtime), Kind::CheckBox, 16, 132, 180, 24, "超时显示"}),
    On(SettingsPage::Reminders, {VANTREL_ROLE(SettingsControl, SyncLamp), Kind::CheckBox, 16, 160, 180, 24, "同步指示"}),
    On(SettingsPage::Reminders, {VANTREL_ROLE(SettingsControl, PreviewGroup), Kind::GroupBox, 216, 32, 184, 152, "颜色预览"}),
    Preview(VANTREL_ROLE(SettingsControl, PreviewNormal), 24, "00:01:00", RGB(0, 255, 0)),
    Preview(VANTREL_ROLE(SettingsControl, PreviewWarning), 54, "--:--:--", RGB(255, 176, 0)),
    Preview(VANTREL_ROLE(SettingsControl, PreviewDanger), 84, "--:--:--", RGB(255, 0, 0)),
    Preview(VANTREL_ROLE(SettingsControl, PreviewOvertime), 114, "+00:00:05", RGB(255, 0, 0)),

    On(SettingsPage::Remote, {VANTREL_ROLE(SettingsControl, RemoteEnabledCheck), Kind::CheckBox, 16, 36, 120, 22, "启用远程控制"}),
    On(SettingsPage::Remote, {VANTREL_ROLE(SettingsControl, RemotePortCaption), Kind::TransparentLabel, 148, 39, 32, 20, "端口"}),
    On(SettingsPage::Remote, {VANTREL_ROLE(SettingsControl, RemotePortEdit), Kind::Edit, 180, 36, 56, 22}),
    On(SettingsPage::Remote, {VANTREL_ROLE(SettingsControl, RemoteLanCheck), Kind::CheckBox, 256, 36, 148, 22, "允许局域网访问"}),
    On(SettingsPage::Remote, {VANTREL_ROLE(SettingsControl, RemoteTokenCaption), Kind::TransparentLabel, 16, 69, 40, 20, "口令"}),
    On(SettingsPage::Remote, {VANTREL_ROLE(SettingsControl, RemoteTokenEdit), Kind::Edit, 56, 66, 252, 22}),
    On(SettingsPage::Remote, {VANTREL_ROLE(SettingsControl, NewTokenButton), Kind::Button, 316, 65, 92, 24, "生成新口令"}),
    On(SettingsPage::Remote, {VANTREL_ROLE(SettingsControl, RemoteAddressCaption), Kind::TransparentLabel, 16, 99, 40, 20, "地址"}),
    // Read-only (set when the window is made): the addresses can be copied.
    On(SettingsPage::Remote, {VANTREL_ROLE(SettingsControl, RemoteAddressText), Kind::MultiLineEdit, 56, 96, 252, 34}),
    On(SettingsPage::Remote, {VANTREL_ROLE(SettingsControl, OpenViewButton), Kind::Button, 316, 96, 92, 24, "在浏览器中打开"}),
    On(SettingsPage::Remote, {VANTREL_ROLE(SettingsControl, RemoteStatusText), Kind::Label, 16, 168, 388, 38, ""}),
    On(SettingsPage::Remote, {VANTREL_ROLE(SettingsControl, ViewKeyCaption), Kind::TransparentLabel, 16, 139, 56, 20, "查看口令"}),
    On(SettingsPage::Remote, {VANTREL_ROLE(SettingsControl, ViewKeyEdit), Kind::Edit, 72, 136, 236, 22}),
    On(SettingsPage::Remote, {VANTREL_ROLE(SettingsControl, NewViewKeyButton), Kind::Button, 316, 135, 92, 24, "生成查看口令"}),
    // Events out: lists separated by spaces.
    On(SettingsPage::Link, {VANTREL_ROLE(SettingsControl, EventOscCaption), Kind::TransparentLabel, 16, 131, 56, 20, "事件OSC"}),
    On(SettingsPage::Link, {VANTREL_ROLE(SettingsControl, EventOscEdit), Kind::Edit, 72, 128, 336, 22}),
    On(SettingsPage::Link, {VANTREL_ROLE(SettingsControl, EventHttpCaption), Kind::TransparentLabel, 16, 157, 56, 20, "事件HTTP"}),
    On(SettingsPage::Link, {VANTREL_ROLE(SettingsControl, EventHttpEdit), Kind::Edit, 72, 154, 336, 22}),

    On(SettingsPage::Rundown, RundownList({VANTREL_ROLE(SettingsControl, RundownList), Kind::ListView, 8, 30, 400, 92, "|开始|时长|节目名称|日期"})),
    On(SettingsPage::Rundown, {VANTREL_ROLE(SettingsControl, RundownStart), Kind::Edit, 46, 126, 62, 22}),
    On(SettingsPage::Rundown, {VANTREL_ROLE(SettingsControl, RundownLength), Kind::Edit, 108, 126, 58, 22}),
    On(SettingsPage::Rundown, {VANTREL_ROLE(SettingsControl, RundownName), Kind::Edit, 166, 126, 136, 22}),
    On(SettingsPage::Rundown, {VANTREL_ROLE(SettingsControl, RundownDays), Kind::Edit, 302, 126, 86, 22}),
    On(SettingsPage::Rundown, {VANTREL_ROLE(SettingsControl, RundownAddButton), Kind::Button, 8, 152, 52, 24, "添加"}),
    On(SettingsPage::Rundown, {VANTREL_ROLE(SettingsControl, RundownChangeButton), Kind::Button, 64, 152, 52, 24, "修改"}),
    On(SettingsPage::Rundown, {VANTREL_ROLE(SettingsControl, RundownDeleteButton), Kind::Button, 120, 152, 52, 24, "删除"}),
    On(SettingsPage::Rundown, {VANTREL_ROLE(SettingsControl, RundownImportButton), Kind::Button, 300, 152, 52, 24, "导入"}),
    On(SettingsPage::Rundown, {VANTREL_ROLE(SettingsControl, RundownExportButton), Kind::Button, 356, 152, 52, 24, "导出"}),
    On(SettingsPage::Rundown, {VANTREL_ROLE(SettingsControl, RundownStatusText), Kind::Label, 8, 179, 400, 28, ""}),

    // OSC in: the UDP port (empty: off) and the senders allowed besides this PC.
    On(SettingsPage::Link, {VANTREL_ROLE(SettingsControl, OscPortCaption), Kind::TransparentLabel, 16, 39, 56, 20, "OSC端口"}),
    On(SettingsPage::Link, {VANTREL_ROLE(SettingsControl, OscPortEdit), Kind::Edit, 72, 36, 56, 22}),
    On(SettingsPage::Link, {VANTREL_ROLE(SettingsControl, OscPortNote), Kind::TransparentLabel, 136, 39, 272, 20, "UDP，留空则不接收OSC"}),
    On(SettingsPage::Link, {VANTREL_ROLE(SettingsControl, OscSourcesCaption), Kind::TransparentLabel, 16, 67, 56, 20, "OSC来源"}),
    On(SettingsPage::Link, {VANTREL_ROLE(SettingsControl, OscSourcesEdit), Kind::Edit, 72, 64, 336, 22}),
    On(SettingsPage::Link, {VANTREL_ROLE(SettingsControl, OscStatusText), Kind::Label, 16, 90, 392, 32, ""}),
    On(SettingsPage::Link, {VANTREL_ROLE(SettingsControl, EventStatusText), Kind::Label, 16, 180, 392, 26, ""}),
};
static_assert(std::size(kControls) == static_cast<size_t>(SettingsControl::Count));
static_assert(ui::RolesInOrder<ControlDescription>(kControls));

constexpr ui::TimerDescription kTimers[] = {
    {VANTREL_ROLE(SettingsTimer, TimePage), 100},  // the time page's read-outs
};
static_assert(std::size(kTimers) == static_cast<size_t>(SettingsTimer::Count));
static_assert(ui::RolesInOrder<ui::TimerDescription>(kTimers));

}  // namespace

const ui::FormDescription kForm{
    "参数设置", false, GetSysColor(COLOR_BTNFACE), true, 50, 50, 417, 254, kControls, kTimers,
    true, true,
};

}  // namespace vantrel::settings_form
