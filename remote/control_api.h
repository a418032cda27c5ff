#pragma once
// The control port's requests as decisions, without sockets: which route a
// request line names and with which parameters, the values a change carries
// (checked as the settings window would check them), the token and the Host
// header. The server applies them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rundown/rundown.h"
#include "settings/typed_fields.h"

namespace vantrel::remote {

enum class Route {
  State,         // GET /api/state
  Start,         // /api/start?at=...
  StartNextDay,  // /api/start/next-day and /api/rundown/next (as Alt+R)
  Length,        // /api/length?minutes=N
  AutoReset,     // /api/autoreset?on=1&wait=S
  ClockShow,     // /api/clock/show
  ClockHide,     // /api/clock/hide
  ClockToggle,   // /api/clock/toggle (as Alt+C)
  Rundown,       // GET /api/rundown: the items, the one on air and the next
  RundownSave,   // PUT or POST /api/rundown: the whole rundown, in the body
  Feed,          // /ws, the WebSocket feed
  View,          // the browser view's pages, script, style and face (view_assets.h)
  Displays,      // GET /api/displays: the browser views connected and how well they keep time
};

// True for the routes that change something and need the token.
bool IsChange(Route route);

// True for the routes that read and, when a view key is set, need it (or the
// token): the state, the rundown, the displays, the feed and the view's pages
// at `path` (the target without its query); the view's script, style and
// face stay open.
bool NeedsViewKey(Route route, std::string_view path);

// Query parameters, percent-decoded, in the order given.
using Query = std::vector<std::pair<std::string, std::string>>;

struct RoutedRequest {
  int status = 0;     // 0: routed; else the HTTP status to answer with
  std::string error;  // what is wrong, when status is set
  Route route = Route::State;
  Query query;
};

// A request's method and target (path and query). Changes are accepted as GET
// (control surfaces send GETs) and POST; the state, the rundown, the displays
// and the view as GET and HEAD; the feed as GET. /api/rundown is RundownSave for PUT and POST. A target that is not an absolute path, a bad percent escape or a
// parameter given twice is 400; an unknown path 404; another method 405.
RoutedRequest RouteRequest(std::string_view method, std::string_view target);

// The value of parameter `name`, when given.
std::optional<std::string> Parameter(const Query& query, std::string_view name);

// A change, its values checked and in the form the settings hold them.
struct Change {
  Route route = Route::State;
  std::string startTime;                 // Start: slash form, no zero padding
  std::string programmeMinutes;          // Length: plain decimal
  std::optional<bool> autoReset;         // AutoReset: the flag, when given
  std::optional<std::string> resetWait;  // AutoReset: plain decimal seconds, when given
  // RundownSave: the whole rundown, checked as "保存" checks it.
  std::shared_ptr<const rundown::Rundown> rundown = nullptr;
};

struct ParsedChange {
  std::optional<Change> change;
  std::string error;  // why the values were refused, when there is no change
  int status = 400;   // the status of the refusal
  // A rundown refused for one of its lines: the line (the header is line 1;
  // of a JSON body, item i is line i + 2, as it would be written) and why (UTF-8).
  int line = 0;
  std::string reason = {};
};

// The values of a change route from its parameters.
ParsedChange ParseChange(Route route, const Query& query);

// The largest body a rundown may come in: ample for a week of 500 items a day.
inline constexpr std::size_t kRundownBodyLimit = 512 * 1024;

// The body of RundownSave by its Content-Type:
//   text/csv (also text/plain, application/csv): 节目单.csv as a spreadsheet
//     saves it, GBK or UTF-8 with or without the mark (ReadRundownCsv); a line
//     that cannot be read refuses the whole;
//   application/json: {"items": [{"start": "12:00", "length": "0:29:30" or 30
//     (minutes), "name": "...", "days": "一二三四五"}, ...]} (ParseItem; name
//     and days may be left out);
//   none, application/x-www-form-urlencoded or application/octet-stream (what
//     curl sends by default): JSON when it starts with "{", CSV otherwise.
// Any other type is 415. The rundown is then checked as "保存" checks it
// (CheckRundown); the first problem refuses it with its line and reason.
// `codec` reads GBK and gives the reasons, which are GBK, in UTF-8.
ParsedChange ParseRundownBody(std::string_view contentType, std::string_view body,
                              const rundown::TextCodec& codec);

// The start as 2026-12-14T20:00:00 (seconds optional, a space may stand for
// the T) or in the slash form of config.ini, 2026/12/14/20/0/0 (leading zeros
// allowed), on a real calendar date between 1900 and 9999: in slash form
// without zero padding. Nothing otherwise.
std::optional<std::string> ParseStartText(std::string_view text);

// The largest programme length in minutes and wait in seconds a change may
// set: what "保存" in the settings window takes.
inline constexpr long kMaxMinutes = kMaxProgrammeMinutes;
inline constexpr long kMaxWaitSeconds = kMaxResetWaitSeconds;

// Plain decimal digits (at most seven, leading zeros allowed) of a value from 0
// to `max`, in plain decimal; nothing otherwise (signs, spaces, fractions).
std::optional<std::string> ParseWholeNumber(std::string_view text, long max);

// 1, true, on, yes and 0, false, off, no (any case); nothing otherwise.
std::optional<bool> ParseOnOff(std::string_view text);

// Whether `given` is the token. Takes the same time for every `given` of a
// length, whatever its bytes, and never accepts anything when `expected` is
// empty (no built-in token).
bool TokenMatches(std::string_view expected, std::string_view given);

// The token of an Authorization header: "Bearer <token>" (the scheme in any
// case); nothing for any other header.
std::optional<std::string> BearerToken(std::string_view authorization);

// What a request carries to be let in: the view key (?key=) and the token
// (?token=, else the Authorization header's Bearer token).
struct Credentials {
  std::optional<std::string> key;
  std::optional<std::string> token;
};

// The credentials of a request with `query` and Authorization header `authorization`.
Credentials CredentialsOf(const Query& query, std::string_view authorization);

// The refusal a request gets for its credentials, before anything else of it
// is looked at; status 0 lets it through.
struct Access {
  int status = 0;
  std::string error;
};

// A change needs the token, never the view key: 403 when no token is set,
// 401 without one, 403 for a wrong one. A route that NeedsViewKey, when a
// view key is set: the key or the token lets it in, either compared with
// TokenMatches; 401 with neither, 403 when what was given matches nothing.
// Without a view key, reading is open. Other routes are open.
Access CheckAccess(Route route, std::string_view path, std::string_view viewKey,
                   std::string_view token, const Credentials& given);

// Whether a Host header names this machine: its host part (without the port,
// an IPv6 address in brackets) equals one of `names` ignoring case and a final
// dot. "localhost", "127.0.0.1" and "::1" always count; `names` adds the
// computer's names and the address the request came in on. A missing or
// malformed header does not.
bool HostAllowed(std::string_view host, std::span<const std::string> names);

// Whether the Origin header of a WebSocket handshake lets its page read the
// feed: no header (a client that is not a web page), or this port's own
// origin, http://NAME:PORT with NAME one that HostAllowed accepts and PORT
// this port (left out when it is 80), scheme and name in any case. Any other
// origin (another port, another name, https, "null", a path) is refused.
bool OriginAllowed(std::optional<std::string_view> origin, std::uint16_t port,
                   std::span<const std::string> names);

}  // namespace vantrel::remote
