#pragma once
// The settings window's description: a borderless window with a tab control
// of its pages and a save button below it.

#include "ui/toolkit.h"

namespace vantrel {

enum class SettingsPage : int { Schedule, Display, Time, Font, Remote, Reminders, Rundown, Link };

enum class SettingsControl : int {
  // Outside the pages.
  Pages, SaveButton, ComposedStart, Credits,
  // "参数设置": the start, the programme length, the automatic move.
  StartCaption, StartDate, StartHour, StartHourSpin, StartMinute, StartMinuteSpin, StartSecond,
  StartSecondSpin, LengthCaption, ProgrammeMinutes, MinutesUnit, ResetWaitCaption, ResetWait,
  SecondsUnit, AutoReset,
  // "显示设置": the monitors, the clock's position and its programme name line.
  MonitorsGroup, MonitorList, MonitorCaption, Monitor, OffsetCaption, OffsetLeft, OffsetTop,
  ArrangeButton, OffsetLeftCaption, OffsetTopCaption, OffsetNote, NameLine,
  // "校正时间": the local and the network time.
  LocalTimeCaption, LocalTime, BeijingTimeCaption, BeijingTime, SyncButton, SyncRightsNote,
  ClockOffsetLabel,
  // "字体管理": the layout sliders and the font installation.
  TextMarginCaption, TextMargin, DigitMarginCaption, DigitMargin, FontSizeCaption, FontSize,
  InstallFontButton, FontRightsNote,
  // "提醒": the clock's cues and the sync lamp, with a preview of the colours.
  WarningCaption, WarningSeconds, WarningUnit, DangerCaption, DangerSeconds, DangerUnit,
  BlinkCaption, BlinkSeconds, BlinkUnit, Overtime, SyncLamp, PreviewGroup, PreviewNormal,
  PreviewWarning, PreviewDanger, PreviewOvertime,
  // "远程控制": the control port, the addresses a browser opens, the view key
  // and where the port stands.
  RemoteEnabledCheck, RemotePortCaption, RemotePortEdit, RemoteLanCheck, RemoteTokenCaption,
  RemoteTokenEdit, NewTokenButton, RemoteAddressCaption, RemoteAddressText, OpenViewButton,
  RemoteStatusText, ViewKeyCaption, ViewKeyEdit, NewViewKeyButton,
  // "联动", events out: where the clock's events are sent, and the last failure.
  EventOscCaption, EventOscEdit, EventHttpCaption, EventHttpEdit,
  // "节目单": the rundown's items, the fields that edit one, its buttons and
  // why the file beside the exe is not (fully) in use.
  RundownList, RundownStart, RundownLength, RundownName, RundownDays, RundownAddButton,
  RundownChangeButton, RundownDeleteButton, RundownImportButton, RundownExportButton,
  RundownStatusText,
  // "联动", OSC in: the port, the senders allowed and where OSC in stands.
  OscPortCaption, OscPortEdit, OscPortNote, OscSourcesCaption, OscSourcesEdit, OscStatusText,
  EventStatusText,
  Count
};

enum class SettingsTimer : int { TimePage, Count };

namespace settings_form {
extern const ui::FormDescription kForm;
}  // namespace settings_form

}  // namespace vantrel
