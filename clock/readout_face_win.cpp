#include "clock/readout_face_win.h"

#include <cwchar>
#include <string_view>

#include "ui/debug_report.h"
#include "ui/owned.h"

namespace vantrel {
namespace {

// "Vantrel: <text>" on the debug output, as the other reports.
void Report(const std::wstring& text) { OutputDebugStringW((L"Vantrel: " + text + L"\n").c_str()); }

std::wstring Quoted(std::wstring_view characters) {
  std::wstring text = L"\"";
  text += characters;
  return text + L"\"";
}

}  // namespace

bool FaceCheck::Complete(const wchar_t* face) const {
  return missing.empty() && _wcsicmp(chosen.c_str(), face) == 0;
}

FaceCheck CheckReadoutFace(const wchar_t* face) {
  FaceCheck check;
  check.missing = kReadoutCharacters;
  ui::MemoryDc dc(nullptr);
  if (!dc) {
    ui::ReportFailedCall(L"CreateCompatibleDC");
    return check;
  }
  // Asked for as the read-out labels ask (ui/labels.cpp), at a size where every
  // glyph has an outline.
  LOGFONTW lf{};
  lf.lfHeight = -64;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfQuality = ANTIALIASED_QUALITY;
  lf.lfPitchAndFamily = VARIABLE_PITCH;
  wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  ui::GdiObject<HFONT> font(CreateFontIndirectW(&lf));
  if (!font) {
    ui::ReportFailedCall(L"CreateFontIndirectW");
    return check;
  }
  const ui::SelectGuard selected(dc.Get(), font.Get());
  wchar_t chosen[LF_FACESIZE] = {};
  if (GetTextFaceW(dc.Get(), LF_FACESIZE, chosen) > 0) check.chosen = chosen;
  const std::wstring_view shown = kReadoutCharacters;
  WORD glyphs[std::size(kReadoutCharacters)] = {};
  const DWORD mapped = GetGlyphIndicesW(dc.Get(), shown.data(), static_cast<int>(shown.size()),
                                        glyphs, GGI_MARK_NONEXISTING_GLYPHS);
  if (mapped != shown.size()) {
    ui::ReportFailedCall(L"GetGlyphIndicesW");
    return check;
  }
  check.missing.clear();
  for (size_t i = 0; i < shown.size(); ++i) {
    if (glyphs[i] == 0xFFFF) check.missing += shown[i];
  }
  return check;
}

std::span<const std::byte> ReadoutFaceResource(HMODULE module) {
  const HRSRC found = FindResourceW(module, L"READOUT_FACE", MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!found) return {};
  const HGLOBAL loaded = LoadResource(module, found);
  const DWORD size = SizeofResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes || size == 0) return {};
  return {static_cast<const std::byte*>(bytes), size};
}

ReadoutFace::ReadoutFace(std::span<const std::byte> faceFile) {
  if (faceFile.empty()) {
    Report(L"the program holds no copy of the clock face");
  } else {
    DWORD fonts = 0;
    // The bytes are copied: the resource need not outlive the call.
    loaded_ = AddFontMemResourceEx(const_cast<std::byte*>(faceFile.data()),
                                   static_cast<DWORD>(faceFile.size()), nullptr, &fonts);
    if (!loaded_) ui::ReportFailedCall(L"AddFontMemResourceEx");
  }
  if (loaded_) {
    const FaceCheck own = CheckReadoutFace(kReadoutFace);
    if (own.Complete(kReadoutFace)) {
      face_ = kReadoutFace;
      return;
    }
    Report(L"the clock face " + std::wstring(kReadoutFace) + L" is not usable (drawn as " +
           Quoted(own.chosen) + L", lacking " + Quoted(own.missing) + L")");
  }
  // A face that draws every character, never a box; failing that, the one
  // that lacks the fewest.
  size_t fewest = std::wstring::npos;
  for (const wchar_t* candidate : kReadoutFallbacks) {
    const FaceCheck check = CheckReadoutFace(candidate);
    if (check.Complete(candidate)) {
      face_ = candidate;
      Report(L"the read-outs are drawn in " + face_ + L" instead");
      return;
    }
    if (_wcsicmp(check.chosen.c_str(), candidate) == 0 && check.missing.size() < fewest) {
      fewest = check.missing.size();
      face_ = candidate;
    }
  }
  if (face_.empty()) face_ = kReadoutFallbacks[std::size(kReadoutFallbacks) - 1];
  Report(L"no face draws every character of the read-outs; they are drawn in " + face_);
}

ReadoutFace::~ReadoutFace() {
  if (loaded_) RemoveFontMemResourceEx(loaded_);
}

}  // namespace vantrel
