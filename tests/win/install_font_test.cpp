// Installing the clock face from the program folder.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ui/toolkit.h"
#include "settings/settings_window.h"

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
                     L"DigifaceWide (TrueType)", RRF_RT_REG_SZ, nullptr, value, &size) ==
        ERROR_SUCCESS) {
      return value;
    }
  }
  return L"";
}

class InstallFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test program's own folder plays the program folder.
    ASSERT_TRUE(CopyFileW((dir_ + L"\\..\\digifaw.ttf").c_str(), font_.c_str(), FALSE));
  }
  void TearDown() override { DeleteFileW(font_.c_str()); }
  const std::wstring dir_ = ui::ProgramDirectory();
  const std::wstring font_ = dir_ + L"\\digifaw.ttf";
};

TEST_F(InstallFontTest, InstallsTheFaceAndRegistersIt) {
  ASSERT_TRUE(InstallClockFont());
  EXPECT_TRUE(FaceAvailable(L"DigifaceWide"));
  const std::wstring registered = RegisteredFontFile();
  ASSERT_FALSE(registered.empty());
  EXPECT_NE(registered.find(L"digifaw.ttf"), std::wstring::npos);
  // Installing again, with the face in use, still succeeds.
  EXPECT_TRUE(InstallClockFont());
}

// Every character a read-out shows has a glyph of its own in the face: the
// digits, the colon, the minus, and the plus of the time past the end.
TEST_F(InstallFontTest, TheFaceDrawsEveryCharacterOfTheReadouts) {
  ASSERT_TRUE(InstallClockFont());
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
  EXPECT_FALSE(InstallClockFont());
}

}  // namespace
}  // namespace vantrel
