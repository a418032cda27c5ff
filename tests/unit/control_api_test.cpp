// The control port's requests: routes, parameters, values, token and Host.

#include "remote/control_api.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vantrel::remote {
namespace {

struct RouteCase {
  const char* method;
  const char* target;
  int status;  // 0: routed
  Route route;
  Query query;
};

TEST(ControlApiTest, RoutesRequests) {
  const RouteCase cases[] = {
      {"GET", "/api/state", 0, Route::State, {}},
      {"HEAD", "/api/state", 0, Route::State, {}},
      {"POST", "/api/state", 405, Route::State, {}},
      {"GET",
       "/api/start?at=2026-12-14T20:00:00",
       0,
       Route::Start,
       {{"at", "2026-12-14T20:00:00"}}},
      {"GET",
       "/api/start?at=2026%2F12%2F14%2F20%2F0%2F0&token=a+b",
       0,
       Route::Start,
       {{"at", "2026/12/14/20/0/0"}, {"token", "a b"}}},
      {"POST", "/api/start/next-day", 0, Route::StartNextDay, {}},
      {"HEAD", "/api/start/next-day", 405, Route::StartNextDay, {}},
      {"GET", "/api/length?minutes=90", 0, Route::Length, {{"minutes", "90"}}},
      {"GET", "/api/autoreset?on=1&wait=30", 0, Route::AutoReset, {{"on", "1"}, {"wait", "30"}}},
      {"GET", "/api/clock/show", 0, Route::ClockShow, {}},
      {"GET", "/api/clock/hide?", 0, Route::ClockHide, {}},
      {"GET", "/api/clock/toggle?&&x", 0, Route::ClockToggle, {{"x", ""}}},
      {"GET", "/ws", 0, Route::Feed, {}},
      {"GET", "/ws?key=k%20y", 0, Route::Feed, {{"key", "k y"}}},
      {"GET", "/api/displays", 0, Route::Displays, {}},
      {"HEAD", "/api/displays", 0, Route::Displays, {}},
      {"GET", "/api/displays?key=abc", 0, Route::Displays, {{"key", "abc"}}},
      {"POST", "/api/displays", 405, Route::Displays, {}},
      {"PUT", "/api/displays", 405, Route::Displays, {}},
      {"GET", "/api/displays/", 404, Route::State, {}},
      {"GET", "/displays", 0, Route::View, {}},
      {"GET", "/displays?threshold=20&key=k", 0, Route::View, {{"threshold", "20"}, {"key", "k"}}},
      {"HEAD", "/displays.js", 0, Route::View, {}},
      {"POST", "/displays", 405, Route::View, {}},
      {"POST", "/ws", 405, Route::Feed, {}},
      {"DELETE", "/api/clock/show", 405, Route::ClockShow, {}},
      {"get", "/api/state", 405, Route::State, {}},
      {"GET", "/api/state/", 404, Route::State, {}},
      {"GET", "/API/STATE", 404, Route::State, {}},
      {"GET", "/", 0, Route::View, {}},
      {"HEAD", "/", 0, Route::View, {}},
      {"POST", "/", 405, Route::View, {}},
      {"GET", "/clock?size=4k", 0, Route::View, {{"size", "4k"}}},
      {"GET", "/face.ttf", 0, Route::View, {}},
      {"HEAD", "/view.js", 0, Route::View, {}},
      {"DELETE", "/view.css", 405, Route::View, {}},
      {"GET", "/clock/", 404, Route::State, {}},
      {"GET", "/index.html", 404, Route::State, {}},
      {"GET", "//", 404, Route::State, {}},
      {"GET", "/?a=1&a=2", 400, Route::View, {}},
      {"GET", "", 400, Route::State, {}},
      {"GET", "http://example.com/api/state", 400, Route::State, {}},
      {"GET", "*", 400, Route::State, {}},
      {"GET", "/api/length?minutes=%4", 400, Route::Length, {}},
      {"GET", "/api/length?minutes=%zz", 400, Route::Length, {}},
      {"GET", "/api/length?minutes=%", 400, Route::Length, {}},
      {"GET", "/api/length?minutes=1&minutes=2", 400, Route::Length, {}},
      {"GET", "/api/length?%6Dinutes=1&minutes=2", 400, Route::Length, {}},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    const RoutedRequest routed = RouteRequest(c.method, c.target);
    EXPECT_EQ(routed.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(routed.route, c.route);
      EXPECT_EQ(routed.query, c.query);
      EXPECT_TRUE(routed.error.empty());
    } else {
      EXPECT_FALSE(routed.error.empty());
      EXPECT_TRUE(routed.query.empty());
    }
  }
}

TEST(ControlApiTest, OnlyChangesNeedTheToken) {
  const std::pair<Route, bool> cases[] = {
      {Route::State, false},       {Route::Feed, false},     {Route::Start, true},
      {Route::StartNextDay, true}, {Route::Length, true},    {Route::AutoReset, true},
      {Route::ClockShow, true},    {Route::ClockHide, true}, {Route::ClockToggle, true},
      {Route::View, false},        {Route::Rundown, false},  {Route::RundownSave, true},
      {Route::Displays, false},
  };
  for (const auto& [route, change] : cases) EXPECT_EQ(IsChange(route), change);
}

TEST(ControlApiTest, TheViewKeyGuardsTheReadingRoutesAndThePages) {
  const std::tuple<Route, const char*, bool> cases[] = {
      {Route::State, "/api/state", true},       {Route::Rundown, "/api/rundown", true},
      {Route::Displays, "/api/displays", true}, {Route::Feed, "/ws", true},
      {Route::View, "/", true},                 {Route::View, "/clock", true},
      {Route::View, "/displays", true},         {Route::View, "/view.js", false},
      {Route::View, "/view.css", false},        {Route::View, "/face.ttf", false},
      {Route::View, "/displays.js", false},     {Route::View, "/displays.css", false},
      {Route::Start, "/api/start", false},      {Route::RundownSave, "/api/rundown", false},
  };
  for (const auto& [route, path, keyed] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(NeedsViewKey(route, path), keyed);
  }
}

// Who may do what: for each reading route and for a change, with no key set,
// a key set and the right key, a wrong one, the token, or nothing.
TEST(ControlApiTest, TheKeyAndTheTokenDecideAccess) {
  constexpr std::string_view kToken = "t0ken-0123456789";
  constexpr std::string_view kKey = "v1ew-key";
  struct Given {
    const char* what;
    Credentials credentials;
  };
  const Given givens[] = {
      {"none", {}},
      {"the key", {std::string(kKey), std::nullopt}},
      {"a wrong key", {std::string("v1ew-kez"), std::nullopt}},
      {"an empty key", {std::string(), std::nullopt}},
      {"the token", {std::nullopt, std::string(kToken)}},
      {"a wrong token", {std::nullopt, std::string("wrong")}},
      {"the key as the token", {std::nullopt, std::string(kKey)}},
      {"the token as the key", {std::string(kToken), std::nullopt}},
      {"the key and a wrong token", {std::string(kKey), std::string("wrong")}},
      {"a wrong key and the token", {std::string("wrong"), std::string(kToken)}},
  };
  // The statuses by what is given, in the order above.
  struct RouteCase {
    Route route;
    const char* path;
    bool keySet;
    int statuses[10];
  };
  const RouteCase cases[] = {
      // Without a key, reading is open, whatever is given.
      {Route::State, "/api/state", false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {Route::Feed, "/ws", false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {Route::View, "/", false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // With a key: the key or the token.
      {Route::State, "/api/state", true, {401, 0, 403, 403, 0, 403, 403, 403, 0, 0}},
      {Route::Rundown, "/api/rundown", true, {401, 0, 403, 403, 0, 403, 403, 403, 0, 0}},
      {Route::Displays, "/api/displays", true, {401, 0, 403, 403, 0, 403, 403, 403, 0, 0}},
      {Route::Feed, "/ws", true, {401, 0, 403, 403, 0, 403, 403, 403, 0, 0}},
      {Route::View, "/", true, {401, 0, 403, 403, 0, 403, 403, 403, 0, 0}},
      {Route::View, "/clock", true, {401, 0, 403, 403, 0, 403, 403, 403, 0, 0}},
      {Route::View, "/displays", true, {401, 0, 403, 403, 0, 403, 403, 403, 0, 0}},
      // The script, style and face stay open.
      {Route::View, "/view.js", true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {Route::View, "/face.ttf", true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // A change needs the token, with or without a key; the key never counts.
      {Route::ClockShow, "/api/clock/show", false, {401, 401, 401, 401, 0, 403, 403, 401, 403, 0}},
      {Route::ClockShow, "/api/clock/show", true, {401, 401, 401, 401, 0, 403, 403, 401, 403, 0}},
      {Route::RundownSave, "/api/rundown", true, {401, 401, 401, 401, 0, 403, 403, 401, 403, 0}},
  };
  for (const RouteCase& c : cases) {
    for (std::size_t i = 0; i < std::size(givens); ++i) {
      SCOPED_TRACE(std::string(c.path) + (c.keySet ? " with a key set, " : " without a key, ") +
                   givens[i].what);
      const Access access =
          CheckAccess(c.route, c.path, c.keySet ? kKey : "", kToken, givens[i].credentials);
      EXPECT_EQ(access.status, c.statuses[i]);
      EXPECT_EQ(access.error.empty(), access.status == 0) << access.error;
    }
  }
  // Without a token set, no change is taken, and the token cannot read.
  EXPECT_EQ(CheckAccess(Route::Length, "/api/length", kKey, "", {std::nullopt, std::string()}).status,
            403);
  EXPECT_EQ(CheckAccess(Route::State, "/api/state", kKey, "", {std::nullopt, std::string()}).status,
            403);
}

TEST(ControlApiTest, CredentialsComeFromTheQueryAndTheBearerHeader) {
  struct Case {
    Query query;
    const char* authorization;
    std::optional<std::string> key;
    std::optional<std::string> token;
  };
  const Case cases[] = {
      {{}, "", std::nullopt, std::nullopt},
      {{{"key", "k"}}, "", "k", std::nullopt},
      {{{"token", "t"}}, "", std::nullopt, "t"},
      {{}, "Bearer b", std::nullopt, "b"},
      {{{"token", "t"}}, "Bearer b", std::nullopt, "t"},
      {{{"key", "k"}}, "bearer  b ", "k", "b"},
      {{{"key", ""}}, "Basic x", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const Credentials given = CredentialsOf(c.query, c.authorization);
    EXPECT_EQ(given.key, c.key) << c.authorization;
    EXPECT_EQ(given.token, c.token) << c.authorization;
  }
}

struct StartCase {
  const char* text;
  const char* slash;  // nullptr: refused
};

TEST(ControlApiTest, ReadsTheStartInIsoAndSlashForm) {
  const StartCase cases[] = {
      {"2026-12-14T20:00:00", "2026/12/14/20/0/0"},
      {"2026-12-14T20:00", "2026/12/14/20/0/0"},
      {"2026-12-14 08:05:09", "2026/12/14/8/5/9"},
      {" 2026-1-2T3:4:5 ", "2026/1/2/3/4/5"},
      {"2026/12/14/20/0/0", "2026/12/14/20/0/0"},
      {"2024/05/01/08/30/00", "2024/5/1/8/30/0"},
      {"2024-02-29T23:59:59", "2024/2/29/23/59/59"},
      {"1900-01-01T00:00:00", "1900/1/1/0/0/0"},
      {"9999-12-31T23:59:59", "9999/12/31/23/59/59"},
      {"2023-02-29T10:00:00", nullptr},
      {"2026-04-31T10:00:00", nullptr},
      {"2026-13-01T10:00:00", nullptr},
      {"2026-00-01T10:00:00", nullptr},
      {"2026-12-00T10:00:00", nullptr},
      {"2026-12-14T24:00:00", nullptr},
      {"2026-12-14T20:60:00", nullptr},
      {"2026-12-14T20:00:60", nullptr},
      {"1899-12-31T20:00:00", nullptr},
      {"10000-01-01T00:00:00", nullptr},
      {"2026-12-14T20:00:00Z", nullptr},
      {"2026-12-14T20:00:00+08:00", nullptr},
      {"2026-12-14T20:00:00.5", nullptr},
      {"2026-12-14", nullptr},
      {"2026-12-14T", nullptr},
      {"2026-12-14T20", nullptr},
      {"2026/12/14/20/0", nullptr},
      {"2026/12/14/20/0/0/0", nullptr},
      {"2026/12//20/0/0", nullptr},
      {"2026/12/14/-1/0/0", nullptr},
      {"2026/12/14/+1/0/0", nullptr},
      {"2026/12/14/020/0/0", "2026/12/14/20/0/0"},
      {"2026/12/14/20000/0/0", nullptr},
      {"2026年12月14日20时0分0秒", nullptr},
      {"", nullptr},
      {"tomorrow", nullptr},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::string> slash = ParseStartText(c.text);
    if (c.slash) {
      ASSERT_TRUE(slash.has_value());
      EXPECT_EQ(*slash, c.slash);
    } else {
      EXPECT_FALSE(slash.has_value()) << *slash;
    }
  }
}

struct NumberCase {
  const char* text;
  const char* plain;  // nullptr: refused
};

TEST(ControlApiTest, ReadsWholeNumbers) {
  const NumberCase cases[] = {
      {"0", "0"},         {"90", "90"},          {"0090", "90"},    {"10080", "10080"},
      {"10081", nullptr}, {"00000001", nullptr}, {"", nullptr},     {"-1", nullptr},
      {"+1", nullptr},    {"1.5", nullptr},      {" 1", nullptr},   {"1 ", nullptr},
      {"1e3", nullptr},   {"0x10", nullptr},     {"九十", nullptr},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::string> plain = ParseWholeNumber(c.text, kMaxMinutes);
    if (c.plain) {
      ASSERT_TRUE(plain.has_value());
      EXPECT_EQ(*plain, c.plain);
    } else {
      EXPECT_FALSE(plain.has_value());
    }
  }
}

TEST(ControlApiTest, ReadsOnAndOff) {
  const std::pair<const char*, std::optional<bool>> cases[] = {
      {"1", true},          {"true", true},      {"ON", true},         {"Yes", true},
      {"0", false},         {"false", false},    {"Off", false},       {"no", false},
      {"", std::nullopt},   {"2", std::nullopt}, {"真", std::nullopt}, {"onn", std::nullopt},
      {" 1", std::nullopt},
  };
  for (const auto& [text, on] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseOnOff(text), on);
  }
}

struct ChangeCase {
  Route route;
  Query query;
  bool accepted;
  Change expected;
};

TEST(ControlApiTest, ParsesChanges) {
  const ChangeCase cases[] = {
      {Route::Start,
       {{"at", "2026-12-14T20:00:00"}},
       true,
       {Route::Start, "2026/12/14/20/0/0", "", std::nullopt, std::nullopt}},
      {Route::Start, {{"at", "2026-02-30T20:00:00"}}, false, {}},
      {Route::Start, {{"token", "x"}}, false, {}},
      {Route::Length,
       {{"minutes", "45"}},
       true,
       {Route::Length, "", "45", std::nullopt, std::nullopt}},
      {Route::Length, {{"minutes", "-5"}}, false, {}},
      {Route::Length, {{"minutes", "abc"}}, false, {}},
      {Route::Length, {}, false, {}},
      {Route::AutoReset,
       {{"on", "1"}, {"wait", "30"}},
       true,
       {Route::AutoReset, "", "", true, "30"}},
      {Route::AutoReset, {{"on", "off"}}, true, {Route::AutoReset, "", "", false, std::nullopt}},
      {Route::AutoReset, {{"wait", "0"}}, true, {Route::AutoReset, "", "", std::nullopt, "0"}},
      {Route::AutoReset, {{"on", "maybe"}, {"wait", "30"}}, false, {}},
      {Route::AutoReset, {{"on", "1"}, {"wait", "-1"}}, false, {}},
      {Route::AutoReset, {}, false, {}},
      {Route::StartNextDay, {}, true, {Route::StartNextDay, "", "", std::nullopt, std::nullopt}},
      {Route::ClockShow,
       {{"extra", "ignored"}},
       true,
       {Route::ClockShow, "", "", std::nullopt, std::nullopt}},
      {Route::ClockHide, {}, true, {Route::ClockHide, "", "", std::nullopt, std::nullopt}},
      {Route::ClockToggle, {}, true, {Route::ClockToggle, "", "", std::nullopt, std::nullopt}},
      {Route::State, {}, false, {}},
      {Route::Feed, {}, false, {}},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.route));
    const ParsedChange parsed = ParseChange(c.route, c.query);
    ASSERT_EQ(parsed.change.has_value(), c.accepted) << parsed.error;
    if (!c.accepted) {
      EXPECT_FALSE(parsed.error.empty());
      continue;
    }
    EXPECT_EQ(parsed.change->route, c.expected.route);
    EXPECT_EQ(parsed.change->startTime, c.expected.startTime);
    EXPECT_EQ(parsed.change->programmeMinutes, c.expected.programmeMinutes);
    EXPECT_EQ(parsed.change->autoReset, c.expected.autoReset);
    EXPECT_EQ(parsed.change->resetWait, c.expected.resetWait);
  }
}

TEST(ControlApiTest, ChecksTheToken) {
  struct TokenCase {
    std::string expected;
    std::string given;
    bool matches;
  };
  const TokenCase cases[] = {
      {"s3cret", "s3cret", true},
      {"s3cret", "s3creT", false},
      {"s3cret", "s3cre", false},
      {"s3cret", "s3crets", false},
      {"s3cret", "s3crets3cret", false},  // the token twice: compared against it repeated
      {"s3cret", "", false},
      {"", "", false},  // no token set: nothing is accepted
      {"", "anything", false},
      {"a", "a", true},
      {std::string("a\0b", 3), std::string("a\0b", 3), true},
      {std::string("a\0b", 3), "a", false},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.expected + " / " + c.given);
    EXPECT_EQ(TokenMatches(c.expected, c.given), c.matches);
  }
}

TEST(ControlApiTest, ReadsBearerTokens) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Bearer abc", "abc"},       {"bearer  abc ", "abc"},   {"BEARER abc", "abc"},
      {"Bearer", std::nullopt},    {"Bearer ", std::nullopt}, {"Basic YWJj", std::nullopt},
      {"Bearerabc", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [header, token] : cases) {
    SCOPED_TRACE(header);
    EXPECT_EQ(BearerToken(header), token);
  }
}

TEST(ControlApiTest, AcceptsOnlyThisMachineAsHost) {
  const std::vector<std::string> names = {"STUDIO-PC", "192.168.1.20", "fe80::1", ""};
  const std::pair<const char*, bool> cases[] = {
      {"localhost", true},
      {"localhost:8750", true},
      {"LOCALHOST.:8750", true},
      {"127.0.0.1:8750", true},
      {"[::1]:8750", true},
      {"[::1]", true},
      {"studio-pc:8750", true},
      {"studio-pc.", true},
      {"192.168.1.20:8750", true},
      {"[fe80::1]:8750", true},
      {"evil.example:8750", false},
      {"studio-pc.evil.example", false},
      {"localhost.evil.example", false},
      {"127.0.0.2", false},
      {"192.168.1.21:8750", false},
      {"", false},
      {":8750", false},
      {"localhost:", false},
      {"localhost:87a0", false},
      {"localhost:8750:1", false},
      {"localhost:123456", false},
      {"[::1", false},
      {"[::1]x", false},
      {"::1", false},
      {".", false},
  };
  for (const auto& [host, allowed] : cases) {
    SCOPED_TRACE(host);
    EXPECT_EQ(HostAllowed(host, names), allowed);
  }
}

TEST(ControlApiTest, OriginsThatMayReadTheFeed) {
  const std::vector<std::string> names = {"STUDIO-PC", "studio-pc.example.local.", "192.168.1.20"};
  const std::pair<std::optional<std::string_view>, bool> cases[] = {
      {std::nullopt, true},  // not a web page
      {"http://127.0.0.1:8750", true},
      {"http://localhost:8750", true},
      {"HTTP://LocalHost:8750", true},
      {"http://[::1]:8750", true},
      {"http://studio-pc:8750", true},
      {"http://studio-pc.example.local:8750", true},
      {"http://192.168.1.20:8750", true},
      {"http://127.0.0.1:8751", false},  // another port of this machine
      {"http://127.0.0.1", false},       // port 80
      {"http://127.0.0.1:80", false},
      {"http://evil.example:8750", false},
      {"http://127.0.0.1.evil.example:8750", false},
      {"https://127.0.0.1:8750", false},
      {"ws://127.0.0.1:8750", false},
      {"null", false},
      {"", false},
      {"http://", false},
      {"http://:8750", false},
      {"http://127.0.0.1:8750/", false},
      {"http://127.0.0.1:8750/view", false},
      {"http://user@127.0.0.1:8750", false},
      {"http://127.0.0.1:08750", true},
      {"http://127.0.0.1:875000", false},
      {"http://127.0.0.1:", false},
      {"http://::1:8750", false},
      {"http://127.0.0.1:8750 ", false},
  };
  for (const auto& [origin, allowed] : cases) {
    SCOPED_TRACE(origin ? std::string(*origin) : "(none)");
    EXPECT_EQ(OriginAllowed(origin, 8750, names), allowed);
  }
  // The default port of http is left out of the origin.
  EXPECT_TRUE(OriginAllowed("http://localhost", 80, names));
  EXPECT_FALSE(OriginAllowed("http://localhost:8750", 80, names));
}

}  // namespace
}  // namespace vantrel::remote
