#pragma once
// The browser view of the clock that the control port serves: the pages, their
// script and style sheet and the clock face, all held in the exe (nothing is
// loaded from elsewhere). Which path names which of them, under what type and
// how long a browser may keep it. Portable: the server reads the bytes from
// the exe's resources by the name given here.

#include <string_view>

namespace vantrel::remote {

struct ViewAsset {
  std::string_view path;          // the request path, exactly
  std::string_view resource;      // the RCDATA resource holding it (resources/vantrel.rc)
  std::string_view contentType;   // with the charset for text
  std::string_view cacheControl;  // pages and script are checked each load; the face is kept
  // A page: with a view key set, it is served only with the key (or the
  // token); the script, style and face are open.
  bool page = false;
};

// The asset at `path` (the target without its query), or nothing.
const ViewAsset* FindViewAsset(std::string_view path);

// The security policy the pages are served with: only this origin, for
// everything (script, style, face, the feed).
inline constexpr std::string_view kViewContentPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; font-src 'self'; "
    "connect-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

}  // namespace vantrel::remote
