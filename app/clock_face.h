#pragma once
// The clock's seven-segment face for this process alone, when the PC has not
// installed it: the clock shows its digits in that face from the first frame,
// without the install button and without administrator rights.

#include <string>

namespace vantrel {

// The face the clock's read-outs ask for, and the file beside the program
// that holds it.
inline constexpr wchar_t kClockFace[] = L"DigifaceWide";
inline constexpr wchar_t kClockFaceFile[] = L"digifaw.ttf";

// Whether a font of face `face` is available to this process.
bool FaceAvailable(const wchar_t* face);

// When kClockFace is not available, loads `fontFile` for this process only
// (no other program sees it, nothing is installed). Call before the clock's
// fonts are made. True when the face is available afterwards.
bool LoadClockFaceForProcess(const std::wstring& fontFile);

}  // namespace vantrel
