// Installing the clock face from the program folder.

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "settings/settings_window.h"
#include "ui/toolkit.h"

namespace vantrel {
namespace {

int CALLBACK CountFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return 1;
}

bool FaceAvailable(const wchar_t* face) {
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy(lf.lfFaceName, face);
  int count = 0;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &lf, &CountFace, reinterpret_cast<LPARAM>(&count), 0);
  ReleaseDC(nullptr, dc);
  return count > 0;
}

std::wstring RegisteredFontFile() {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof(value);
    if (RegGetValueW(root, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
                     L"DigifaceWide (TrueType)", RRF_RT_REG_SZ, nullptr, value,
                     &size) == ERROR_SUCCESS) {
      return value;
    }
  }
  return L"";
}

std::string FileBytes(const std::wstring& path) {
  std::string bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
    bytes.append(buffer, read);
  CloseHandle(file);
  return bytes;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool done =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  CloseHandle(file);
  return done;
}

// The installed file the registry names: in the Fonts folder for everyone, or a full path for
// the current user.
std::wstring InstalledFontPath() {
  const std::wstring registered = RegisteredFontFile();
  if (registered.find(L'\\') != std::wstring::npos) return registered;
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, 0, folder))) return L"";
  return std::wstring(folder) + L"\\" + registered;
}

class InstallFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test program's own folder plays the program folder.
    ASSERT_TRUE(CopyFileW(built_.c_str(), font_.c_str(), FALSE));
  }
  void TearDown() override {
    // The desktop keeps the face as this build makes it.
    if (CopyFileW(built_.c_str(), font_.c_str(), FALSE)) InstallClockFont();
    DeleteFileW(font_.c_str());
  }
  const std::wstring dir_ = ui::ProgramDirectory();
  const std::wstring built_ = dir_ + L"\\..\\digifaw.ttf";
  const std::wstring font_ = dir_ + L"\\digifaw.ttf";
};

TEST_F(InstallFontTest, InstallsTheFaceAndRegistersIt) {
  ASSERT_EQ(InstallClockFont(), FontInstall::Installed);
  EXPECT_TRUE(FaceAvailable(L"DigifaceWide"));
  const std::wstring registered = RegisteredFontFile();
  ASSERT_FALSE(registered.empty());
  EXPECT_NE(registered.find(L"digifaw.ttf"), std::wstring::npos);
  EXPECT_EQ(FileBytes(InstalledFontPath()), FileBytes(font_));
  // Installing again, with the same face in use, still succeeds.
  EXPECT_EQ(InstallClockFont(), FontInstall::Installed);
}

// A different copy in the Fonts folder that is in use (held open without sharing) is not
// replaced, and the install says so instead of reporting success; once it is free, the program's
// copy takes its place.
TEST_F(InstallFontTest, ACopyInUseThatDiffersIsReportedNotReplaced) {
  ASSERT_EQ(InstallClockFont(), FontInstall::Installed);
  const std::wstring installed = InstalledFontPath();
  const std::string before = FileBytes(installed);
  ASSERT_FALSE(before.empty());
  // A newer face in the program folder: the same one with a few bytes more at its end.
  const std::string newer = before + std::string(8, '\0');
  ASSERT_TRUE(WriteBytes(font_, newer));
  HANDLE held = CreateFileW(installed.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const FontInstall whileHeld = InstallClockFont();
  const std::string afterHeld = FileBytes(installed);
  CloseHandle(held);
  EXPECT_EQ(whileHeld, FontInstall::NotReplaced);
  EXPECT_EQ(afterHeld, before);
  EXPECT_EQ(InstallClockFont(), FontInstall::Installed);
  EXPECT_EQ(FileBytes(installed), newer);
}

// Every character a read-out shows has a glyph of its own in the face: the
// digits, the colon, the minus, and the plus of the time past the end.
TEST_F(InstallFontTest, TheFaceDrawsEveryCharacterOfTheReadouts) {
  ASSERT_EQ(InstallClockFont(), FontInstall::Installed);
  LOGFONTW lf{};
  lf.lfHeight = -100;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy(lf.lfFaceName, L"DigifaceWide");
  HFONT font = CreateFontIndirectW(&lf);
  ASSERT_NE(font, nullptr);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  const std::wstring shown = L"0123456789:-+ ";
  WORD glyphs[16] = {};
  const DWORD mapped = GetGlyphIndicesW(dc, shown.c_str(), static_cast<int>(shown.size()), glyphs,
                                        GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  EXPECT_STREQ(face, L"DigifaceWide");
  ASSERT_EQ(mapped, shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_NE(glyphs[i], 0xFFFF) << "no glyph for '" << static_cast<char>(shown[i]) << "'";
    EXPECT_NE(glyphs[i], 0) << "'" << static_cast<char>(shown[i]) << "' falls to .notdef";
  }
}

TEST_F(InstallFontTest, MissingFontFileInstallsNothing) {
  ASSERT_TRUE(DeleteFileW(font_.c_str()));
  EXPECT_EQ(InstallClockFont(), FontInstall::NoFontFile);
}

}  // namespace
}  // namespace vantrel
