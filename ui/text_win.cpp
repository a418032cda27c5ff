#include "ui/text_win.h"

#include <windows.h>

namespace vantrel {

namespace {

constexpr UINT kGbk = 936;

std::string Narrow(std::wstring_view text, UINT codePage) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), length, out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace

std::wstring Wide(std::string_view gbk) {
  if (gbk.empty()) return {};
  const int length = static_cast<int>(gbk.size());
  const int chars = MultiByteToWideChar(kGbk, 0, gbk.data(), length, nullptr, 0);
  if (chars <= 0) return {};
  std::wstring out(static_cast<size_t>(chars), L'\0');
  MultiByteToWideChar(kGbk, 0, gbk.data(), length, out.data(), chars);
  return out;
}

std::string Gbk(std::wstring_view text) { return Narrow(text, kGbk); }

std::string Utf8(std::wstring_view text) { return Narrow(text, CP_UTF8); }

}  // namespace vantrel
