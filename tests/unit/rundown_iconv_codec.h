#pragma once
// The rundown's text codec over glibc's iconv for the native tests, the fuzzer and the
// benchmark: GBK bytes it cannot read become U+FFFD, characters GBK lacks become "?".

#include <iconv.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "rundown/rundown.h"

namespace vantrel::rundown {

class IconvCodec final : public TextCodec {
 public:
  IconvCodec() : toUtf8_(iconv_open("UTF-8", "GBK")), toGbk_(iconv_open("GBK", "UTF-8")) {}
  ~IconvCodec() override {
    iconv_close(toUtf8_);
    iconv_close(toGbk_);
  }
  IconvCodec(const IconvCodec&) = delete;
  IconvCodec& operator=(const IconvCodec&) = delete;

  std::string GbkToUtf8(std::string_view gbk) const override {
    return Convert(toUtf8_, gbk, "\xEF\xBF\xBD", false);
  }
  std::string Utf8ToGbk(std::string_view utf8) const override {
    return Convert(toGbk_, utf8, "?", true);
  }

 private:
  // Converts all of `in`; a byte (or, from UTF-8, a character) it cannot take becomes `bad`.
  static std::string Convert(iconv_t cd, std::string_view in, const char* bad, bool fromUtf8) {
    std::string out;
    std::string input(in);
    char* inPtr = input.data();
    std::size_t inLeft = input.size();
    char buffer[4096];
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      if (result != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) continue;
      out += bad;  // EILSEQ or EINVAL: skip what cannot be read
      std::size_t skip = 1;
      if (fromUtf8) {
        while (skip < inLeft && (static_cast<unsigned char>(inPtr[skip]) & 0xC0) == 0x80) ++skip;
      }
      inPtr += skip;
      inLeft -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

  iconv_t toUtf8_;
  iconv_t toGbk_;
};

}  // namespace vantrel::rundown
