// The executable's resources: version record, manifest and icon.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/toolkit.h"

namespace {

std::wstring ExePath() { return vantrel::ui::ProgramDirectory() + L"\\..\\Vantrel.exe"; }

std::wstring VersionString(const std::vector<BYTE>& block, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring key = std::wstring(L"\\StringFileInfo\\080404B0\\") + name;
  if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || length == 0) return L"";
  return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(ResourcesTest, VersionRecordNamesVantrel170) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(ExePath().c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(ExePath().c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010007u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010007u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(VersionString(block, L"FileDescription"), L"Vantrel");
  EXPECT_EQ(VersionString(block, L"ProductName"), L"Vantrel");
  EXPECT_EQ(VersionString(block, L"FileVersion"), L"1.7.0.0");
  EXPECT_EQ(VersionString(block, L"ProductVersion"), L"1.7.0.0");
}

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
