// A copy of the clock's own face that lacks a character (as an earlier version's face lacked the
// plus sign) is found out at start and not used: the read-outs fall back to a face that draws
// every character. In a process of its own: Wine keeps a face loaded from memory until the end.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "clock/readout_face_win.h"
#include "ui/toolkit.h"

namespace vantrel {
namespace {

std::vector<std::byte> FileBytes(const std::wstring& path) {
  std::vector<std::byte> bytes;
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  std::byte buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    bytes.insert(bytes.end(), buffer, buffer + read);
  }
  CloseHandle(file);
  return bytes;
}

TEST(ReadoutFaceOldCopyTest, ACopyWithoutThePlusIsNotUsed) {
  // Made by the build: tools/make_font.py --family VantrelReadoutDigits --without-plus.
  const std::vector<std::byte> file =
      FileBytes(ui::ProgramDirectory() + L"\\..\\readout_without_plus.ttf");
  ASSERT_FALSE(file.empty());
  const ReadoutFace face(file);
  // Loaded, and the check names what it lacks.
  const FaceCheck own = CheckReadoutFace(kReadoutFace);
  EXPECT_EQ(own.chosen, kReadoutFace);
  EXPECT_EQ(own.missing, L"+");
  EXPECT_FALSE(own.Complete(kReadoutFace));
  // The read-outs use the installed face (the desktop has this build's), which is complete.
  EXPECT_FALSE(face.Own());
  EXPECT_EQ(face.Face(), kInstalledClockFace);
  EXPECT_TRUE(CheckReadoutFace(face.Face().c_str()).Complete(face.Face().c_str()));
}

}  // namespace
}  // namespace vantrel
