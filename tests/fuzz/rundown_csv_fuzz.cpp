// libFuzzer harness of the rundown file: any bytes are read, written back and read again. The
// bytes written for the same rundown are the bytes read; the rundown read again is the same; a
// reordered rundown and one written into a new file read back as written.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rundown/rundown.h"
#include "tests/unit/rundown_iconv_codec.h"

using namespace vantrel::rundown;

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const IconvCodec codec;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const CsvRead read = ReadRundownCsv(bytes, codec);
  Require(read.itemLines.size() == read.rundown.items.size());
  Require(!CheckRundown(read.rundown).has_value());

  const std::string written = WriteRundownCsv(read.rundown, read.layout, codec);
  Require(written == bytes);

  Rundown reversed = read.rundown;
  std::reverse(reversed.items.begin(), reversed.items.end());
  const std::string reorderedBytes = WriteRundownCsv(reversed, read.layout, codec);
  Require(ReadRundownCsv(reorderedBytes, codec).rundown == reversed);

  CsvLayout fresh;
  fresh.encoding = CsvEncoding::kUtf8WithMark;
  const CsvRead again = ReadRundownCsv(WriteRundownCsv(read.rundown, fresh, codec), codec);
  Require(again.rundown == read.rundown);
  Require(again.problems.empty());

  (void)OverlappingLines(read.rundown);
  const FixedOffsetZone zone(8 * 3600);
  const Target target = FindTarget(read.rundown, 1798084800, 30, zone);
  Require(target.validUntil > 1798084800);
  Require(!target.shown || target.shown->item < read.rundown.items.size());
  return 0;
}
