// OSC messages as the control port's changes: each one the same change as
// the HTTP request a user would send for it, refused where that is refused.

#include "osc/osc_commands.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::osc {
namespace {

Message Msg(std::string address, std::vector<Argument> arguments = {}) {
  return Message{std::move(address), std::move(arguments)};
}

// The change the API makes of an HTTP request, or its error.
remote::ParsedChange HttpChange(const char* target) {
  const remote::RoutedRequest routed = remote::RouteRequest("GET", target);
  if (routed.status != 0) return {std::nullopt, routed.error};
  return remote::ParseChange(routed.route, routed.query);
}

void ExpectSameChange(const remote::Change& a, const remote::Change& b) {
  EXPECT_EQ(a.route, b.route);
  EXPECT_EQ(a.startTime, b.startTime);
  EXPECT_EQ(a.programmeMinutes, b.programmeMinutes);
  EXPECT_EQ(a.autoReset, b.autoReset);
  EXPECT_EQ(a.resetWait, b.resetWait);
}

struct SameAsHttpCase {
  Message message;
  const char* http;  // the request a user would send for the same change
  bool changes;      // false: both refuse it, with the same reason
};

TEST(OscCommandsTest, MakesTheChangeTheHttpRequestMakes) {
  const float half = 90.5f;
  const SameAsHttpCase cases[] = {
      {Msg("/vantrel/start", {std::string("2026-12-14T20:00:00")}),
       "/api/start?at=2026-12-14T20:00:00", true},
      {Msg("/vantrel/start", {std::string("2026/12/14/20/0/0")}), "/api/start?at=2026/12/14/20/0/0",
       true},
      {Msg("/vantrel/start", {std::string("2026-12-14 20:00")}), "/api/start?at=2026-12-14+20:00",
       true},
      {Msg("/vantrel/start", {std::string(" 2026-12-14T20:00:00 ")}),
       "/api/start?at=+2026-12-14T20:00:00+", true},
      {Msg("/vantrel/start", {std::string("2026-02-30T20:00:00")}),
       "/api/start?at=2026-02-30T20:00:00", false},
      {Msg("/vantrel/start", {std::string("2026-12-14T20:00:00&at=x")}),
       "/api/start?at=2026-12-14T20:00:00%26at%3Dx", false},
      {Msg("/vantrel/start", {std::int32_t{20}}), "/api/start?at=20", false},
      {Msg("/vantrel/start"), "/api/start", false},
      {Msg("/vantrel/start/next-day"), "/api/start/next-day", true},
      {Msg("/vantrel/start/next-day", {std::int32_t{1}}), "/api/start/next-day", true},
      {Msg("/vantrel/start/next-day", {1.0f}), "/api/start/next-day", true},
      {Msg("/vantrel/start/next-day", {true}), "/api/start/next-day", true},
      {Msg("/vantrel/start/next-day", {Impulse{}}), "/api/start/next-day", true},
      {Msg("/vantrel/length", {std::int32_t{90}}), "/api/length?minutes=90", true},
      {Msg("/vantrel/length", {90.0f}), "/api/length?minutes=90", true},
      {Msg("/vantrel/length", {std::string("90")}), "/api/length?minutes=90", true},
      {Msg("/vantrel/length", {std::string("090")}), "/api/length?minutes=090", true},
      {Msg("/vantrel/length", {std::int64_t{90}}), "/api/length?minutes=90", true},
      {Msg("/vantrel/length", {90.0}), "/api/length?minutes=90", true},
      {Msg("/vantrel/length", {std::int32_t{0}}), "/api/length?minutes=0", true},
      {Msg("/vantrel/length", {half}), "/api/length?minutes=90.5", false},
      {Msg("/vantrel/length", {std::int32_t{-5}}), "/api/length?minutes=-5", false},
      {Msg("/vantrel/length", {-5.0f}), "/api/length?minutes=-5", false},
      {Msg("/vantrel/length", {std::int32_t{100000000}}), "/api/length?minutes=100000000", false},
      {Msg("/vantrel/length", {std::numeric_limits<float>::infinity()}), "/api/length?minutes=inf",
       false},
      {Msg("/vantrel/length", {std::string("abc")}), "/api/length?minutes=abc", false},
      {Msg("/vantrel/length", {true}), "/api/length?minutes=true", false},
      {Msg("/vantrel/length"), "/api/length", false},
      {Msg("/vantrel/autoreset", {std::int32_t{1}}), "/api/autoreset?on=1", true},
      {Msg("/vantrel/autoreset", {std::int32_t{0}}), "/api/autoreset?on=0", true},
      {Msg("/vantrel/autoreset", {true}), "/api/autoreset?on=true", true},
      {Msg("/vantrel/autoreset", {false}), "/api/autoreset?on=false", true},
      {Msg("/vantrel/autoreset", {std::string("OFF")}), "/api/autoreset?on=OFF", true},
      {Msg("/vantrel/autoreset", {1.0f}), "/api/autoreset?on=1", true},
      {Msg("/vantrel/autoreset", {std::int32_t{1}, std::int32_t{30}}), "/api/autoreset?on=1&wait=30",
       true},
      {Msg("/vantrel/autoreset", {true, 30.0f}), "/api/autoreset?on=true&wait=30", true},
      {Msg("/vantrel/autoreset", {std::int32_t{2}}), "/api/autoreset?on=2", false},
      {Msg("/vantrel/autoreset", {std::int32_t{1}, std::int32_t{-1}}), "/api/autoreset?on=1&wait=-1",
       false},
      {Msg("/vantrel/autoreset"), "/api/autoreset", false},
      {Msg("/vantrel/autoreset/wait", {std::int32_t{30}}), "/api/autoreset?wait=30", true},
      {Msg("/vantrel/clock/show"), "/api/clock/show", true},
      {Msg("/vantrel/clock/hide"), "/api/clock/hide", true},
      {Msg("/vantrel/clock/toggle"), "/api/clock/toggle", true},
      {Msg("/vantrel/clock/toggle", {std::int32_t{127}}), "/api/clock/toggle", true},
      {Msg("/vantrel/clock/toggle", {-1.0f}), "/api/clock/toggle", true},
  };
  for (const SameAsHttpCase& c : cases) {
    SCOPED_TRACE(c.message.address + " as " + c.http);
    const remote::ParsedChange http = HttpChange(c.http);
    ASSERT_EQ(http.change.has_value(), c.changes) << http.error;
    const OscChange osc = OscToChange(c.message);
    EXPECT_FALSE(osc.release);
    ASSERT_EQ(osc.change.has_value(), c.changes) << osc.error;
    if (c.changes) {
      ExpectSameChange(*osc.change, *http.change);
      EXPECT_TRUE(osc.error.empty());
    } else {
      EXPECT_EQ(osc.error, http.error);
    }
  }
}

TEST(OscCommandsTest, AButtonsReleaseIsNoChange) {
  const Message releases[] = {
      Msg("/vantrel/start/next-day", {std::int32_t{0}}),
      Msg("/vantrel/clock/toggle", {0.0f}),
      Msg("/vantrel/clock/toggle", {-0.0f}),
      Msg("/vantrel/clock/show", {false}),
      Msg("/vantrel/clock/hide", {std::int64_t{0}}),
      Msg("/vantrel/clock/toggle", {0.0}),
  };
  for (const Message& message : releases) {
    SCOPED_TRACE(message.address);
    const OscChange change = OscToChange(message);
    EXPECT_TRUE(change.release);
    EXPECT_FALSE(change.change.has_value());
    EXPECT_TRUE(change.error.empty());
    EXPECT_EQ(OscToApiRequest(message).kind, OscRequest::Kind::Release);
  }
}

TEST(OscCommandsTest, RefusesWhatIsNoChange) {
  const Message refused[] = {
      Msg("/other/clock/show"),
      Msg("/vantrelx/clock/show"),
      Msg("/vantrel"),
      Msg("/vantrel/"),
      Msg("/Vantrel/clock/show"),
      Msg("/vantrel/clock/*"),
      Msg("/vantrel/clock/sho?"),
      Msg("/vantrel/clock/{show,hide}"),
      Msg("/vantrel/clock/[st]how"),
      Msg("/vantrel/clock/show?x=1"),
      Msg("/vantrel/clock%2Fshow"),
      Msg("/vantrel/clock/show#"),
      Msg("/vantrel/clock/show/"),
      Msg("/vantrel/clock/Show"),
      Msg("/vantrel/state"),
      Msg("/vantrel/ws"),
      Msg("/vantrel/nothing"),
      Msg("/vantrel/nothing", {std::int32_t{0}}),
      Msg("/vantrel/clock/toggle", {std::string("1")}),
      Msg("/vantrel/clock/toggle", {std::int32_t{1}, std::int32_t{1}}),
      Msg("/vantrel/clock/toggle", {Nil{}}),
      Msg("/vantrel/clock/toggle", {Blob{{1}}}),
      Msg("/vantrel/clock/toggle", {std::bit_cast<float>(0x7fc00000u)}),
      Msg("/vantrel/length", {std::int32_t{1}, std::int32_t{2}}),
      Msg("/vantrel/length", {Blob{{'9', '0'}}}),
      Msg("/vantrel/length", {Nil{}}),
      Msg("/vantrel/length", {Impulse{}}),
      Msg("/vantrel/autoreset", {std::int32_t{1}, std::int32_t{30}, std::int32_t{0}}),
      Msg("/vantrel/autoreset/wait", {std::int32_t{30}, std::int32_t{1}}),
  };
  for (const Message& message : refused) {
    SCOPED_TRACE(message.address);
    const OscChange change = OscToChange(message);
    EXPECT_FALSE(change.change.has_value());
    EXPECT_FALSE(change.release);
    EXPECT_FALSE(change.error.empty());
  }
}

TEST(OscCommandsTest, BuildsTheApiRequest) {
  struct Case {
    Message message;
    const char* path;
    remote::Query query;
    const char* target;
  };
  const Case cases[] = {
      {Msg("/vantrel/start", {std::string("2026-12-14 20:00&x=1")}), "/api/start",
       {{"at", "2026-12-14 20:00&x=1"}}, "/api/start?at=2026-12-14%2020%3A00%26x%3D1"},
      {Msg("/vantrel/length", {90.0f}), "/api/length", {{"minutes", "90"}},
       "/api/length?minutes=90"},
      {Msg("/vantrel/length", {90.25f}), "/api/length", {{"minutes", "90.25"}},
       "/api/length?minutes=90.25"},
      {Msg("/vantrel/autoreset", {false, std::int32_t{5}}), "/api/autoreset",
       {{"on", "false"}, {"wait", "5"}}, "/api/autoreset?on=false&wait=5"},
      {Msg("/vantrel/autoreset/wait", {std::string("5")}), "/api/autoreset", {{"wait", "5"}},
       "/api/autoreset?wait=5"},
      {Msg("/vantrel/clock/toggle", {true}), "/api/clock/toggle", {}, "/api/clock/toggle"},
      {Msg("/vantrel/rundown/next"), "/api/rundown/next", {}, "/api/rundown/next"},
      {Msg("/vantrel/start/next-day"), "/api/start/next-day", {}, "/api/start/next-day"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.address);
    const OscRequest request = OscToApiRequest(c.message);
    ASSERT_EQ(request.kind, OscRequest::Kind::Request) << request.error;
    EXPECT_EQ(request.request.method, "POST");
    EXPECT_EQ(request.request.path, c.path);
    EXPECT_EQ(request.request.query, c.query);
    EXPECT_EQ(request.request.Target(), c.target);
    // The API reads the target back as the same path and query.
    const remote::RoutedRequest routed = remote::RouteRequest("GET", request.request.Target());
    if (routed.status == 0) {
      EXPECT_EQ(routed.query, c.query);
    }
  }
}

}  // namespace
}  // namespace vantrel::osc
