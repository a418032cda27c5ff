#pragma once
// The program's texts are GBK (code page 936). They reach Windows through the
// wide-character API, so Chinese shows correctly whatever the system locale.

#include <string>
#include <string_view>

namespace vantrel {

// GBK bytes to UTF-16.
std::wstring Wide(std::string_view gbk);
// UTF-16 to GBK bytes; characters GBK lacks become "?".
std::string Gbk(std::wstring_view text);
// UTF-16 to UTF-8, for test probes and diagnostics.
std::string Utf8(std::wstring_view text);

}  // namespace vantrel
