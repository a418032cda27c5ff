#pragma once
// Rewriting config.ini in place, for the folders where no new file can be
// made beside it. The steps are ordered so that a full disk fails before any
// byte of the old content is overwritten, and a step that fails later puts
// the old content back: the file then holds either its old or its new
// content, never a cut or a mixture. (Only a crash in the middle of the
// writes can still leave it half written; the swap by rename is the safe
// way, this is the fallback.)
//
// Portable: the file's steps are the caller's, the system's file calls on
// Windows.

#include <cstdint>
#include <string_view>

namespace vantrel {

// One open file, written through these steps only. Each returns false when
// it failed; a failed write may have written part of its bytes.
class InPlaceFile {
 public:
  virtual ~InPlaceFile() = default;
  // Makes the file `size` bytes long, cutting it or growing it.
  virtual bool SetSize(std::uint64_t size) = 0;
  // Writes `bytes` from `offset` on, growing the file where they reach past
  // its end.
  virtual bool WriteAt(std::uint64_t offset, std::string_view bytes) = 0;
  // Brings what was written to the disk.
  virtual bool Flush() = 0;
};

// Turns `file`, which holds `oldBytes`, into `newBytes`. True when the file
// holds the new content and it is flushed; false when a step failed, the old
// content then being put back. A file that must grow is grown to its new
// length first, so that a full disk fails before the old content is touched.
bool RewriteInPlace(InPlaceFile& file, std::string_view oldBytes, std::string_view newBytes);

}  // namespace vantrel
