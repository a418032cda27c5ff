// The clock's own copy of the face: loaded from memory for this process alone, under a name no
// installed font can stand in for, and every character of the read-outs checked before use.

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

// The faces the build makes beside the test programs' folder.
std::wstring Built(const wchar_t* name) { return ui::ProgramDirectory() + L"\\..\\" + name; }

TEST(ReadoutFaceTest, TheOwnCopyIsUsedAndDrawsEveryCharacter) {
  const std::vector<std::byte> file = FileBytes(Built(L"readout_face.ttf"));
  ASSERT_FALSE(file.empty());
  const ReadoutFace face(file);
  EXPECT_TRUE(face.Own());
  EXPECT_EQ(face.Face(), kReadoutFace);
  const FaceCheck check = CheckReadoutFace(kReadoutFace);
  EXPECT_EQ(check.chosen, kReadoutFace);
  EXPECT_EQ(check.missing, L"");
  // The installed face is another font: the own copy does not depend on it.
  EXPECT_TRUE(CheckReadoutFace(kInstalledClockFace).Complete(kInstalledClockFace));
}

// Cases where the own copy cannot be used: the read-outs fall back to the installed face (the
// desktop has this build's, complete), never to a face that lacks a character. A copy that loads
// but lacks a character is readout_face_old_copy_test: Wine keeps a face loaded from memory for
// the whole process, so it needs a process of its own.
struct FallbackCase {
  const char* name;
  const wchar_t* file;  // nullptr: `junk` (empty: the program holds no copy)
  const char* junk;
  const wchar_t* missing;  // what the own copy lacks once loaded
};

class ReadoutFaceFallbackTest : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(ReadoutFaceFallbackTest, FallsBackToACompleteFace) {
  const FallbackCase& c = GetParam();
  std::vector<std::byte> file;
  if (c.file) {
    file = FileBytes(Built(c.file));
    ASSERT_FALSE(file.empty());
  } else {
    for (const char* p = c.junk; *p; ++p) file.push_back(static_cast<std::byte>(*p));
  }
  const ReadoutFace face(file);
  EXPECT_FALSE(face.Own());
  EXPECT_EQ(face.Face(), kInstalledClockFace);
  EXPECT_TRUE(CheckReadoutFace(face.Face().c_str()).Complete(face.Face().c_str()));
  if (c.file) {
    // The copy is loaded, and the check names what it lacks.
    const FaceCheck own = CheckReadoutFace(kReadoutFace);
    EXPECT_EQ(own.chosen, kReadoutFace);
    EXPECT_EQ(own.missing, c.missing);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadoutFaceFallbackTest,
                         ::testing::Values(FallbackCase{"NoCopyInTheProgram", nullptr, "", L""},
                                           FallbackCase{"BytesThatAreNoFont", nullptr,
                                                        "not a TrueType file", L""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The check itself: a face the mapper replaces by another is not complete, whatever it draws.
TEST(ReadoutFaceTest, AFaceNotInstalledIsNotComplete) {
  const FaceCheck check = CheckReadoutFace(L"VantrelNoSuchFace");
  EXPECT_NE(check.chosen, L"VantrelNoSuchFace");
  EXPECT_FALSE(check.Complete(L"VantrelNoSuchFace"));
}

}  // namespace
}  // namespace vantrel
