#include "config/in_place_write.h"

namespace vantrel {

bool RewriteInPlace(InPlaceFile& file, std::string_view oldBytes, std::string_view newBytes) {
  const bool grows = newBytes.size() > oldBytes.size();
  const bool shrinks = newBytes.size() < oldBytes.size();
  if (grows && !file.SetSize(newBytes.size())) {
    // Nothing of the old content was touched; a file the system grew in
    // part before it ran out of room gets its old length back.
    file.SetSize(oldBytes.size());
    return false;
  }
  if (file.WriteAt(0, newBytes) && (!shrinks || file.SetSize(newBytes.size())) && file.Flush()) {
    return true;
  }
  // The old content fits in the room the file held before: put it back.
  file.WriteAt(0, oldBytes);
  file.SetSize(oldBytes.size());
  file.Flush();
  return false;
}

}  // namespace vantrel
