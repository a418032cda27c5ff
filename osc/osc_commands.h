#pragma once
// OSC messages as the control port's changes. Each message under /vantrel is
// turned into the request the HTTP API takes for the same change (the path
// under /api and its query), and that request goes through the API's own
// routing and checks, so OSC and HTTP change exactly the same things in the
// same way:
//
//   /vantrel/start "2026-12-14T20:00:00"   /api/start?at=...
//   /vantrel/start/next-day                /api/start/next-day
//   /vantrel/length 90                     /api/length?minutes=90
//   /vantrel/autoreset 1 [30]              /api/autoreset?on=1[&wait=30]
//   /vantrel/autoreset/wait 30             /api/autoreset?wait=30
//   /vantrel/clock/show|hide|toggle        /api/clock/...
//   /vantrel/<any other path>              /api/<path>, without parameters
//
// Values may come as i, f, h, d (a whole float as its integer: 90.0 is "90"),
// s, or T/F (true/false). A change without a value (next day, the clock, ...)
// takes no argument, or one: a number, T, F or I, as a button sends on press
// (not 0) and on release (0): a release is no change and no error, so that a
// button pressed once toggles once. The address is matched as it stands: OSC
// patterns (* ? [ ] { }) are refused.

#include <optional>
#include <string>

#include "osc/osc_codec.h"
#include "remote/control_api.h"

namespace vantrel::osc {

// The prefix of every address the program takes.
inline constexpr std::string_view kAddressPrefix = "/vantrel";

// An HTTP request of the control port: POST, so that only changes route.
struct ApiRequest {
  std::string method;
  std::string path;
  remote::Query query;
  // The request target: the path, then ?name=value&... percent-encoded.
  std::string Target() const;
  friend bool operator==(const ApiRequest&, const ApiRequest&) = default;
};

struct OscRequest {
  enum class Kind {
    Request,  // `request` holds the change's request
    Release,  // a button's release: nothing to do
    Refused,  // `error` says why
  };
  Kind kind = Kind::Refused;
  ApiRequest request;
  std::string error;
};

// The request a message stands for.
OscRequest OscToApiRequest(const Message& message);

struct OscChange {
  std::optional<remote::Change> change;  // the change, checked by the API
  bool release = false;                  // a button's release: no change, no error
  std::string error;                     // why it is refused, otherwise
};

// The change a message makes: OscToApiRequest, then remote::RouteRequest and
// remote::ParseChange on it, refused unless the route is a change.
OscChange OscToChange(const Message& message);

}  // namespace vantrel::osc
