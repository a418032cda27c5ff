#pragma once
// What the "节目单" page asks of the system: GBK text (code page 936), the
// operator's choice of a CSV file, and reading and writing such a file off the
// window thread, with the answer posted back to the window.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "rundown/rundown.h"

namespace vantrel {

// GBK as the system's code page 936.
class SystemGbkCodec : public rundown::TextCodec {
 public:
  std::string GbkToUtf8(std::string_view gbk) const override;
  std::string Utf8ToGbk(std::string_view utf8) const override;
};

// UTF-8 to UTF-16, for texts (names) that GBK may not hold.
std::wstring WideFromUtf8(std::string_view utf8);

// "导入": the file the operator chose and what was read from it.
struct RundownImport {
  std::wstring path;
  bool chosen = false;  // false: the operator cancelled the choice
  bool read = false;    // false: the file could not be read
  rundown::CsvRead csv;
};
// "导出": where it went and whether it was written.
struct RundownExport {
  std::wstring path;
  bool chosen = false;
  bool written = false;
};

// Asks the operator for a CSV file to read, reads it and posts `message` to
// `window` with a RundownImport* in lParam, which the window deletes. The
// dialog and the disk work run on a thread of their own.
void StartRundownImport(HWND window, UINT message);
// Asks for a file to write, writes `rundown` as a new GBK CSV file there and
// posts `message` with a RundownExport* in lParam.
void StartRundownExport(HWND window, UINT message, rundown::Rundown rundown);

// Tests replace the file dialog: the path to read or write, nothing for a
// cancelled choice. An empty function restores the dialog.
using RundownFileChoice = std::function<std::optional<std::wstring>(bool forWriting)>;
void SetRundownFileChoiceForTesting(RundownFileChoice choice);

}  // namespace vantrel
