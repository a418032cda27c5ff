#include "app/clock_face.h"

#include <windows.h>

#include "ui/debug_report.h"
#include "ui/owned.h"

namespace vantrel {
namespace {

int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;  // one is enough
}

}  // namespace

bool FaceAvailable(const wchar_t* face) {
  ui::WindowDc screen(nullptr);
  if (!screen) return false;
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  EnumFontFamiliesExW(screen.Get(), &wanted, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

bool LoadClockFaceForProcess(const std::wstring& fontFile) {
  if (FaceAvailable(kClockFace)) return true;
  if (AddFontResourceExW(fontFile.c_str(), FR_PRIVATE, nullptr) == 0) {
    ui::ReportFailedCall(L"AddFontResourceExW");
    return false;
  }
  return FaceAvailable(kClockFace);
}

}  // namespace vantrel
