#pragma once
// The numbers the operator types on the settings window's first page, read as
// the clock will read them: what a Chinese input method gives (full-width
// digits, the full-width space) is read as the plain digits it shows, and what
// the clock could not use is refused at "保存" with a message naming the field.
// Texts are GBK.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "settings/start_time.h"

namespace vantrel {

// The largest programme length "保存" takes, in minutes: one week, room for a
// marathon broadcast; anything longer is a typing slip.
inline constexpr int kMaxProgrammeMinutes = 7 * 24 * 60;
// The largest wait before the automatic move, in seconds: one day.
inline constexpr int kMaxResetWaitSeconds = 24 * 60 * 60;
// The reach of the clock window's left and top edge, in desktop pixels: the
// coordinates Windows gives a window on the virtual desktop (16 bits with
// their sign). A monitor the arrangement places lies within them; a number
// past them is a typing slip.
inline constexpr int kLowestOffset = -32768;
inline constexpr int kHighestOffset = 32767;

// `text` with full-width digits (GBK A3B0..A3B9) and the full-width plus and
// minus signs replaced by their ASCII forms, and without the spaces around it
// (ASCII space and tab, the full-width space A1A1). Other characters, spaces
// between digits included, stay as they are.
std::string NormaliseNumberText(std::string_view text);

// The value of `text` when, after normalisation, it is a whole number of
// decimal digits (leading zeros allowed, no sign) from 0 to `highest`.
std::optional<int> ReadWholeNumber(std::string_view text, int highest);

// The value of `text` when, after normalisation, it is a whole number of
// decimal digits with an optional minus sign (no plus) from kLowestOffset to
// kHighestOffset.
std::optional<int> ReadOffset(std::string_view text);

// The fields "保存" checks on the first two pages, in the order they are
// checked.
enum class ScheduleField {
  StartHour,
  StartMinute,
  StartSecond,
  ProgrammeMinutes,
  ResetWait,
  OffsetLeft,
  OffsetTop,
};

struct ScheduleTexts {
  int year = 0, month = 0, day = 0;  // the date picker's date
  TimeFields start;                  // the three time fields as typed
  std::string programmeMinutes;
  std::string resetWait;
  // "节目结束后自动重置日期" ticked: only then does an empty wait count.
  bool autoReset = false;
};

struct FieldProblem {
  ScheduleField field;
  std::string message;  // for the operator, names the field and what it takes
};

// The first field "保存" must refuse, with its message; nothing when every field
// reads as a value the clock can use: the time fields as whole numbers within
// a day (0 to 23, 0 to 59, 0 to 59) whose start reads back as that time, the
// programme length from 0 to kMaxProgrammeMinutes, the wait from 0 to
// kMaxResetWaitSeconds. An empty wait (a file without it, where the automatic
// move was never used) reads as 0 and is taken while the move is off.
std::optional<FieldProblem> CheckScheduleFields(const ScheduleTexts& texts);

// The first of the clock window's offsets (the "显示设置" page's left and top
// edge) that "保存" must refuse, with its message: one that is not a whole
// number ReadOffset takes.
std::optional<FieldProblem> CheckOffsetFields(std::string_view left, std::string_view top);

// `writes` (a save's, SaveWrites) without the keys that would go to the file
// empty while `before` (the settings as loaded or last saved) has them empty:
// such a key is missing from the file or already empty there, and writing it
// would only add a key the file lacked. Each of these keys still reads as it
// did.
std::vector<ProfileWrite> WithoutKeysLeftEmpty(std::vector<ProfileWrite> writes,
                                               const Settings& before);

}  // namespace vantrel
