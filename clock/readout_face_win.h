#pragma once
// The face the clock's read-outs are drawn in: the seven-segment face the exe
// carries, loaded from memory for this process alone under a family name of
// its own, so that no installed font (an older DigifaceWide without the plus
// sign, say) can stand in for it. Every character a read-out shows is checked
// once at start; a face that lacks one is never used.

#include <windows.h>

#include <span>
#include <string>
#include <vector>

namespace vantrel {

// The family name of the clock's own copy of the face (tools/make_font.py
// --family, app/CMakeLists.txt). Nothing else uses it.
inline constexpr wchar_t kReadoutFace[] = L"VantrelReadoutDigits";
// The face installed for every program and served to the browser view.
inline constexpr wchar_t kInstalledClockFace[] = L"DigifaceWide";
// Every character a read-out shows: times, the minus and the overtime plus.
inline constexpr wchar_t kReadoutCharacters[] = L"0123456789:-+ ";

// Faces tried in turn when the clock's own copy cannot be used: the installed
// seven-segment face, then plain faces whose digits share one width.
inline constexpr const wchar_t* kReadoutFallbacks[] = {
    kInstalledClockFace, L"Consolas", L"Courier New", L"Lucida Console", L"Arial", L"Tahoma"};

// What the font mapper gives for `face`: the face it really chose and the
// characters of kReadoutCharacters that have no glyph in it.
struct FaceCheck {
  std::wstring chosen;
  std::wstring missing;
  // The mapper chose this very face and it draws every character.
  bool Complete(const wchar_t* face) const;
};
FaceCheck CheckReadoutFace(const wchar_t* face);

// The bytes of the face file held in the exe's resources (READOUT_FACE);
// empty when the module holds none.
std::span<const std::byte> ReadoutFaceResource(HMODULE module);

// Loads `faceFile` (a TrueType file's bytes) for this process alone and
// decides which face the read-outs use: kReadoutFace when it loaded and draws
// every character, else the first complete face of kReadoutFallbacks. What
// was passed over is written to the debug output (DebugView). The face stays
// loaded as long as the object lives.
class ReadoutFace {
 public:
  explicit ReadoutFace(std::span<const std::byte> faceFile);
  ~ReadoutFace();
  ReadoutFace(const ReadoutFace&) = delete;
  ReadoutFace& operator=(const ReadoutFace&) = delete;

  // The face to ask for.
  const std::wstring& Face() const { return face_; }
  // Whether the clock's own copy is the one in use.
  bool Own() const { return face_ == kReadoutFace; }

 private:
  HANDLE loaded_ = nullptr;
  std::wstring face_;
};

}  // namespace vantrel
