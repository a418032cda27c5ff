// The executable's resources: the manifest that gives it common controls 6 and
// per-monitor scaling, and the icon.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ui/toolkit.h"

namespace {

std::wstring ExePath() { return vantrel::ui::ProgramDirectory() + L"\\..\\Vantrel.exe"; }

TEST(ResourcesTest, ManifestAndIconAreThere) {
  HMODULE exe = LoadLibraryExW(ExePath().c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(exe, nullptr);
  HRSRC manifest = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(manifest, nullptr);
  const char* text = static_cast<const char*>(LockResource(LoadResource(exe, manifest)));
  const std::string xml(text, SizeofResource(exe, manifest));
  EXPECT_NE(xml.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(xml.find("version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(xml.find("PerMonitorV2"), std::string::npos);
  EXPECT_NE(xml.find("true/pm"), std::string::npos);
  EXPECT_NE(xml.find("supportedOS"), std::string::npos);
  EXPECT_NE(FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)), nullptr);  // icon group
  FreeLibrary(exe);
}

}  // namespace
