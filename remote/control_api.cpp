#include "remote/control_api.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "clock/date_time.h"
#include "remote/view_assets.h"

namespace vantrel::remote {

namespace {

struct PathRoute {
  std::string_view path;
  Route route;
};

constexpr PathRoute kRoutes[] = {
    {"/api/state", Route::State},
    {"/api/start", Route::Start},
    {"/api/start/next-day", Route::StartNextDay},
    {"/api/length", Route::Length},
    {"/api/autoreset", Route::AutoReset},
    {"/api/clock/show", Route::ClockShow},
    {"/api/clock/hide", Route::ClockHide},
    {"/api/clock/toggle", Route::ClockToggle},
    {"/api/rundown", Route::Rundown},
    {"/api/rundown/next", Route::StartNextDay},
    {"/api/displays", Route::Displays},
    {"/ws", Route::Feed},
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX escapes and + for a space; nothing for a broken escape.
std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The fields of `text` split at `separator`, each one to `maxDigits` digits.
bool SplitNumbers(std::string_view text, char separator, std::span<int> fields,
                  std::size_t maxDigits) {
  std::size_t field = 0;
  std::size_t digits = 0;
  long value = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      if (digits == 0 || field >= fields.size()) return false;
      fields[field++] = static_cast<int>(value);
      digits = 0;
      value = 0;
      continue;
    }
    if (!IsDigit(text[i]) || ++digits > maxDigits) return false;
    value = value * 10 + (text[i] - '0');
  }
  return field == fields.size();
}

std::optional<CivilTime> CivilFromIso(std::string_view text) {
  const std::size_t split = text.find_first_of("T ");
  if (split == std::string_view::npos) return std::nullopt;
  std::array<int, 3> date{};
  if (!SplitNumbers(text.substr(0, split), '-', date, 4)) return std::nullopt;
  const std::string_view time = text.substr(split + 1);
  std::array<int, 3> hms{};
  if (!SplitNumbers(time, ':', hms, 2)) {
    std::array<int, 2> hm{};
    if (!SplitNumbers(time, ':', hm, 2)) return std::nullopt;
    hms = {hm[0], hm[1], 0};
  }
  return CivilTime{date[0], date[1], date[2], hms[0], hms[1], hms[2]};
}

std::optional<CivilTime> CivilFromSlashForm(std::string_view text) {
  std::array<int, 6> fields{};
  if (!SplitNumbers(text, '/', fields, 4)) return std::nullopt;
  return CivilTime{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

ParsedChange Refuse(std::string error) { return {std::nullopt, std::move(error)}; }

}  // namespace

bool IsChange(Route route) {
  return route != Route::State && route != Route::Feed && route != Route::View &&
         route != Route::Rundown && route != Route::Displays;
}

bool NeedsViewKey(Route route, std::string_view path) {
  switch (route) {
    case Route::State:
    case Route::Rundown:
    case Route::Displays:
    case Route::Feed:
      return true;
    case Route::View: {
      const ViewAsset* asset = FindViewAsset(path);
      return asset && asset->page;
    }
    case Route::Start:
    case Route::StartNextDay:
    case Route::Length:
    case Route::AutoReset:
    case Route::ClockShow:
    case Route::ClockHide:
    case Route::ClockToggle:
    case Route::RundownSave:
      return false;  // changes: the token, never the key
  }
  return false;
}

RoutedRequest RouteRequest(std::string_view method, std::string_view target) {
  RoutedRequest result;
  if (target.empty() || target.front() != '/') {
    result.status = 400;
    result.error = "the target must be a path";
    return result;
  }
  const std::size_t mark = target.find('?');
  const std::string_view path = target.substr(0, mark);
  const PathRoute* found = nullptr;
  for (const PathRoute& entry : kRoutes) {
    if (entry.path == path) found = &entry;
  }
  static constexpr PathRoute kView{"", Route::View};
  if (!found && FindViewAsset(path)) found = &kView;
  if (!found) {
    result.status = 404;
    result.error = "no such route";
    return result;
  }
  result.route = found->route;
  // The rundown is read with GET and HEAD and replaced with PUT and POST.
  if (result.route == Route::Rundown && (method == "PUT" || method == "POST")) {
    result.route = Route::RundownSave;
  }
  const bool get = method == "GET";
  const bool allowed =
      get || result.route == Route::RundownSave ||
      (method == "HEAD" && (result.route == Route::State || result.route == Route::View ||
                            result.route == Route::Rundown || result.route == Route::Displays)) ||
      (method == "POST" && IsChange(result.route));
  if (!allowed) {
    result.status = 405;
    result.error = "method not allowed";
    return result;
  }
  if (mark == std::string_view::npos) return result;
  std::string_view rest = target.substr(mark + 1);
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    std::optional<std::string> name = PercentDecode(pair.substr(0, eq));
    std::optional<std::string> value =
        PercentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (!name || !value) {
      result.status = 400;
      result.error = "bad percent escape in the query";
      result.query.clear();
      return result;
    }
    if (Parameter(result.query, *name)) {
      result.status = 400;
      result.error = "parameter given twice: " + *name;
      result.query.clear();
      return result;
    }
    result.query.emplace_back(std::move(*name), std::move(*value));
  }
  return result;
}

std::optional<std::string> Parameter(const Query& query, std::string_view name) {
  for (const auto& [key, value] : query) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::optional<std::string> ParseStartText(std::string_view text) {
  text = Trim(text);
  std::optional<CivilTime> civil = CivilFromIso(text);
  if (!civil) civil = CivilFromSlashForm(text);
  if (!civil || civil->year < 1900 || civil->hour > 23 || civil->minute > 59 ||
      civil->second > 59) {
    return std::nullopt;
  }
  DateTime checked = 0;
  if (!CivilToDateTime(*civil, checked)) return std::nullopt;
  // CivilToDateTime carries an overflowing day into the next month; the
  // fields must name the date itself.
  if (DateTimeToCivil(checked) != *civil) return std::nullopt;
  return std::to_string(civil->year) + "/" + std::to_string(civil->month) + "/" +
         std::to_string(civil->day) + "/" + std::to_string(civil->hour) + "/" +
         std::to_string(civil->minute) + "/" + std::to_string(civil->second);
}

std::optional<std::string> ParseWholeNumber(std::string_view text, long max) {
  if (text.empty() || text.size() > 7) return std::nullopt;
  long value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return std::to_string(value);
}

std::optional<bool> ParseOnOff(std::string_view text) {
  for (const std::string_view on : {"1", "true", "on", "yes"}) {
    if (EqualsIgnoringCase(text, on)) return true;
  }
  for (const std::string_view off : {"0", "false", "off", "no"}) {
    if (EqualsIgnoringCase(text, off)) return false;
  }
  return std::nullopt;
}

ParsedChange ParseChange(Route route, const Query& query) {
  Change change;
  change.route = route;
  switch (route) {
    case Route::Start: {
      const std::optional<std::string> at = Parameter(query, "at");
      if (!at) return Refuse("missing parameter: at");
      std::optional<std::string> start = ParseStartText(*at);
      if (!start) {
        return Refuse(
            "at: not a date and time between 1900 and 9999 as 2026-12-14T20:00:00 or "
            "2026/12/14/20/0/0");
      }
      change.startTime = std::move(*start);
      break;
    }
    case Route::Length: {
      const std::optional<std::string> minutes = Parameter(query, "minutes");
      if (!minutes) return Refuse("missing parameter: minutes");
      std::optional<std::string> value = ParseWholeNumber(*minutes, kMaxMinutes);
      if (!value) {
        return Refuse("minutes: not a whole number from 0 to " + std::to_string(kMaxMinutes));
      }
      change.programmeMinutes = std::move(*value);
      break;
    }
    case Route::AutoReset: {
      const std::optional<std::string> on = Parameter(query, "on");
      const std::optional<std::string> wait = Parameter(query, "wait");
      if (!on && !wait) return Refuse("missing parameter: on or wait");
      if (on) {
        change.autoReset = ParseOnOff(*on);
        if (!change.autoReset) return Refuse("on: not 1 or 0 (true, false, on, off)");
      }
      if (wait) {
        change.resetWait = ParseWholeNumber(*wait, kMaxWaitSeconds);
        if (!change.resetWait)
          return Refuse("wait: not a whole number of seconds from 0 to " +
                        std::to_string(kMaxWaitSeconds));
      }
      break;
    }
    case Route::StartNextDay:
    case Route::ClockShow:
    case Route::ClockHide:
    case Route::ClockToggle:
      break;
    case Route::RundownSave:
      return Refuse("the rundown comes in the request's body");
    case Route::State:
    case Route::Feed:
    case Route::View:
    case Route::Rundown:
    case Route::Displays:
      return Refuse("not a change");
  }
  return {std::move(change), {}};
}

namespace {

enum class BodyKind { Csv, Json, Unknown };

// The media type of a Content-Type header, without its parameters, in lower case.
std::string MediaType(std::string_view contentType) {
  std::string type;
  for (const char c : Trim(contentType.substr(0, contentType.find(';')))) type += Lower(c);
  return type;
}

BodyKind KindOf(std::string_view contentType, std::string_view body) {
  const std::string type = MediaType(contentType);
  if (type == "text/csv" || type == "text/plain" || type == "application/csv") {
    return BodyKind::Csv;
  }
  if (type == "application/json") return BodyKind::Json;
  if (type.empty() || type == "application/x-www-form-urlencoded" ||
      type == "application/octet-stream") {
    const std::size_t first = body.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && body[first] == '{' ? BodyKind::Json : BodyKind::Csv;
  }
  return BodyKind::Unknown;
}

ParsedChange RefuseLine(int line, std::string reasonUtf8) {
  ParsedChange refused;
  refused.error = "line " + std::to_string(line) + ": " + reasonUtf8;
  refused.line = line;
  refused.reason = std::move(reasonUtf8);
  return refused;
}

// A field of a JSON item as ParseItem takes it: a string, or for the length
// also a whole number of minutes. Nothing when it is of another kind.
std::optional<std::string> FieldText(const nlohmann::json& item, const char* name,
                                     bool number) {
  const auto found = item.find(name);
  if (found == item.end() || found->is_null()) return std::string();
  if (found->is_string()) return found->get<std::string>();
  if (number && found->is_number_unsigned()) return std::to_string(found->get<std::uint64_t>());
  if (number && found->is_number_integer()) return std::to_string(found->get<std::int64_t>());
  return std::nullopt;
}

ParsedChange RundownFromJson(std::string_view body, rundown::Rundown& rundown,
                             const rundown::TextCodec& codec) {
  const nlohmann::json document = nlohmann::json::parse(body, nullptr, false);
  if (document.is_discarded()) return Refuse("the body is not JSON (UTF-8)");
  const auto items = document.is_object() ? document.find("items") : document.end();
  if (!document.is_object() || items == document.end() || !items->is_array()) {
    return Refuse("the body has no \"items\" array");
  }
  for (std::size_t i = 0; i < items->size(); ++i) {
    const int line = static_cast<int>(i) + 2;
    const nlohmann::json& entry = (*items)[i];
    if (!entry.is_object()) return RefuseLine(line, "not an object");
    const std::optional<std::string> start = FieldText(entry, "start", false);
    const std::optional<std::string> length = FieldText(entry, "length", true);
    const std::optional<std::string> name = FieldText(entry, "name", false);
    const std::optional<std::string> days = FieldText(entry, "days", false);
    if (!start) return RefuseLine(line, "start: not a string");
    if (!length) return RefuseLine(line, "length: not a string or a whole number of minutes");
    if (!name) return RefuseLine(line, "name: not a string");
    if (!days) return RefuseLine(line, "days: not a string");
    rundown::ItemOrProblem parsed = rundown::ParseItem(*start, *length, *name, *days);
    if (!parsed.item) return RefuseLine(line, codec.GbkToUtf8(parsed.reason));
    rundown.items.push_back(std::move(*parsed.item));
  }
  return {};
}

}  // namespace

ParsedChange ParseRundownBody(std::string_view contentType, std::string_view body,
                              const rundown::TextCodec& codec) {
  auto rundown = std::make_shared<rundown::Rundown>();
  std::vector<int> lines;  // of a CSV body, the file line of each item
  switch (KindOf(contentType, body)) {
    case BodyKind::Unknown: {
      ParsedChange refused = Refuse("the rundown comes as text/csv or application/json");
      refused.status = 415;
      return refused;
    }
    case BodyKind::Csv: {
      if (body.empty()) return Refuse("the body is empty: a rundown without items is a header row");
      rundown::CsvRead read = rundown::ReadRundownCsv(body, codec);
      if (!read.problems.empty()) {
        const rundown::LineProblem& first = read.problems.front();
        return RefuseLine(first.line, codec.GbkToUtf8(first.reason));
      }
      rundown->items = std::move(read.rundown.items);
      lines = std::move(read.itemLines);
      break;
    }
    case BodyKind::Json: {
      ParsedChange refused = RundownFromJson(body, *rundown, codec);
      if (!refused.error.empty()) return refused;
      break;
    }
  }
  if (const std::optional<rundown::LineProblem> problem = rundown::CheckRundown(*rundown)) {
    // CheckRundown counts item i as line i + 2; a CSV body's own lines may lie
    // elsewhere (blank lines, line ends within quotes).
    int line = problem->line;
    const int item = line - 2;
    if (item >= 0 && static_cast<std::size_t>(item) < lines.size()) line = lines[item];
    return RefuseLine(line, codec.GbkToUtf8(problem->reason));
  }
  Change change;
  change.route = Route::RundownSave;
  change.rundown = std::move(rundown);
  return {std::move(change), {}};
}

bool TokenMatches(std::string_view expected, std::string_view given) {
  if (expected.empty()) return false;
  // Every byte of `given` is compared, against the token repeated, so the
  // time depends on the length given only, never on where a byte differs.
  std::uint32_t difference = expected.size() == given.size() ? 0u : 1u;
  for (std::size_t i = 0; i < given.size(); ++i) {
    difference |= static_cast<std::uint8_t>(given[i]) ^
                  static_cast<std::uint8_t>(expected[i % expected.size()]);
  }
  return difference == 0 && !given.empty();
}

std::optional<std::string> BearerToken(std::string_view authorization) {
  authorization = Trim(authorization);
  constexpr std::string_view kScheme = "bearer ";
  if (authorization.size() <= kScheme.size() ||
      !EqualsIgnoringCase(authorization.substr(0, kScheme.size()), kScheme)) {
    return std::nullopt;
  }
  const std::string_view token = Trim(authorization.substr(kScheme.size()));
  if (token.empty()) return std::nullopt;
  return std::string(token);
}

Credentials CredentialsOf(const Query& query, std::string_view authorization) {
  Credentials given;
  given.key = Parameter(query, "key");
  given.token = Parameter(query, "token");
  if (!given.token) given.token = BearerToken(authorization);
  return given;
}

Access CheckAccess(Route route, std::string_view path, std::string_view viewKey,
                   std::string_view token, const Credentials& given) {
  if (IsChange(route)) {
    if (token.empty()) return {403, "changes are refused: no token is set in config.ini"};
    if (!given.token) return {401, "a token is needed"};
    if (!TokenMatches(token, *given.token)) return {403, "wrong token"};
    return {};
  }
  if (viewKey.empty() || !NeedsViewKey(route, path)) return {};
  // Both are compared whatever the first gives, so the time taken does not
  // tell which one was right.
  const bool keyRight = given.key && TokenMatches(viewKey, *given.key);
  const bool tokenRight = given.token && TokenMatches(token, *given.token);
  if (keyRight || tokenRight) return {};
  if (!given.key && !given.token) return {401, "the view key is needed (?key=)"};
  return {403, "wrong view key"};
}

bool HostAllowed(std::string_view host, std::span<const std::string> names) {
  host = Trim(host);
  std::string_view name;
  std::string_view port;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    name = host.substr(1, close - 1);
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
    }
  } else {
    const std::size_t colon = host.find(':');
    name = host.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      if (port.empty()) return false;
    }
  }
  for (const char c : port) {
    if (!IsDigit(c)) return false;
  }
  if (port.size() > 5) return false;
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty()) return false;
  for (const std::string_view always : {"localhost", "127.0.0.1", "::1"}) {
    if (EqualsIgnoringCase(name, always)) return true;
  }
  for (const std::string& known : names) {
    std::string_view candidate = known;
    if (!candidate.empty() && candidate.back() == '.') candidate.remove_suffix(1);
    if (!candidate.empty() && EqualsIgnoringCase(name, candidate)) return true;
  }
  return false;
}

bool OriginAllowed(std::optional<std::string_view> origin, std::uint16_t port,
                   std::span<const std::string> names) {
  if (!origin) return true;
  constexpr std::string_view kScheme = "http://";
  const std::string_view text = *origin;
  if (text.size() <= kScheme.size() || !EqualsIgnoringCase(text.substr(0, kScheme.size()), kScheme)) {
    return false;
  }
  const std::string_view hostPort = text.substr(kScheme.size());
  // An origin is scheme, name and port only: no path, user, query or spaces.
  for (const char c : hostPort) {
    if (c == '/' || c == '@' || c == '?' || c == '#' || c == ' ' || c == '\\' || c == '\t') {
      return false;
    }
  }
  // The port, after the last colon that is not inside an IPv6 address.
  const std::size_t bracket = hostPort.rfind(']');
  const std::size_t colon = hostPort.rfind(':');
  std::string_view portText;
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    portText = hostPort.substr(colon + 1);
    if (portText.empty()) return false;
  } else if (hostPort.front() != '[' && colon != std::string_view::npos) {
    return false;
  }
  long given = 80;
  if (!portText.empty()) {
    if (portText.size() > 5) return false;
    given = 0;
    for (const char c : portText) {
      if (!IsDigit(c)) return false;
      given = given * 10 + (c - '0');
    }
  }
  if (given != port) return false;
  return HostAllowed(hostPort, names);
}

}  // namespace vantrel::remote
