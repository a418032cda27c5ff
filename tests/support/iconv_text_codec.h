#pragma once
// Between GBK and UTF-8 through glibc's iconv, for native tests of code that
// takes a rundown::TextCodec (on Windows the system's code page 936).

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

#include "rundown/rundown.h"

namespace vantrel::testing {

// `text` from one encoding to another; nothing when it cannot be converted whole.
inline std::optional<std::string> IconvConvert(std::string_view text, const char* to,
                                               const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (result == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

class IconvTextCodec : public rundown::TextCodec {
 public:
  // Bytes GBK lacks become U+FFFD, one at a time.
  std::string GbkToUtf8(std::string_view gbk) const override {
    if (auto whole = IconvConvert(gbk, "UTF-8", "GBK")) return *whole;
    std::string out;
    for (std::size_t i = 0; i < gbk.size();) {
      const std::size_t length =
          static_cast<unsigned char>(gbk[i]) >= 0x81 && i + 1 < gbk.size() ? 2 : 1;
      if (auto part = IconvConvert(gbk.substr(i, length), "UTF-8", "GBK")) {
        out += *part;
        i += length;
      } else {
        out += "\xEF\xBF\xBD";
        ++i;
      }
    }
    return out;
  }
  // A character GBK lacks becomes "?".
  std::string Utf8ToGbk(std::string_view utf8) const override {
    if (auto whole = IconvConvert(utf8, "GBK", "UTF-8")) return *whole;
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
      const auto lead = static_cast<unsigned char>(utf8[i]);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      const auto part = IconvConvert(utf8.substr(i, length), "GBK", "UTF-8");
      out += part ? *part : "?";
      i += length;
    }
    return out;
  }
};

}  // namespace vantrel::testing
