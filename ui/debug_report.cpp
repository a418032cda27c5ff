#include "ui/debug_report.h"

#include <windows.h>

#include <string>

namespace vantrel::ui {

void ReportFailedCall(const wchar_t* call) {
  const DWORD error = GetLastError();
  const std::wstring line =
      std::wstring(L"Vantrel: ") + call + L" failed, error " + std::to_wstring(error) + L"\n";
  OutputDebugStringW(line.c_str());
  SetLastError(error);
}

void ReportException(const wchar_t* where, const std::exception* error) {
  std::wstring line = std::wstring(L"Vantrel: ") + where + L": exception ";
  if (error) {
    // what() is narrow text in no particular code page; read as ANSI.
    const char* what = error->what();
    const int chars = MultiByteToWideChar(CP_ACP, 0, what, -1, nullptr, 0);
    if (chars > 1) {
      std::wstring wide(static_cast<size_t>(chars), L'\0');
      MultiByteToWideChar(CP_ACP, 0, what, -1, wide.data(), chars);
      wide.resize(static_cast<size_t>(chars - 1));
      line += wide;
    }
  } else {
    line += L"of unknown type";
  }
  line += L"\n";
  OutputDebugStringW(line.c_str());
}

}  // namespace vantrel::ui
