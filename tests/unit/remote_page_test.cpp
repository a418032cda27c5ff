// The "远程控制" page: the port it takes, the keys it writes, the addresses it
// shows, the token's text and the status line.

#include "settings/remote_page.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace vantrel {
namespace {

TEST(RemotePortTextTest, WholeNumbersFromOneTo65535) {
  struct Case {
    const char* text;
    std::optional<int> port;
  } cases[] = {
      {"8750", 8750},
      {"1", 1},
      {"65535", 65535},
      {"08080", 8080},
      {" 9000 ", 9000},
      {"９０００", 9000},
      {"\xA1\xA1"
       "80",
       80},
      {"0", std::nullopt},
      {"65536", std::nullopt},
      {"99999999999", std::nullopt},
      {"", std::nullopt},
      {"-80", std::nullopt},
      {"+80", std::nullopt},
      {"80.5", std::nullopt},
      {"8 0", std::nullopt},
      {"http", std::nullopt},
      {"0x50", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadPortText(c.text), c.port) << "\"" << c.text << "\"";
    EXPECT_EQ(PortProblem(c.text).has_value(), !c.port.has_value()) << "\"" << c.text << "\"";
  }
}

TEST(RemotePortTextTest, TheRefusalNamesTheTextAndTheRange) {
  const std::optional<std::string> problem = PortProblem("70000");
  ASSERT_TRUE(problem.has_value());
  EXPECT_EQ(*problem, "端口“70000”无法使用：请填写1到65535之间的整数。参数未保存。");
}

RemotePortSettings Port(bool enabled, int port, bool lan, const char* token) {
  RemotePortSettings settings;
  settings.enabled = enabled;
  settings.port = port;
  settings.lan = lan;
  settings.token = token;
  return settings;
}

TEST(RemoteWritesTest, OnlyTheKeysChangedOnThePage) {
  const RemotePortSettings untouched;  // a file without the section
  EXPECT_EQ(untouched, Port(false, 8750, false, ""));
  struct Case {
    const char* name;
    RemotePortSettings before, after;
    std::vector<ProfileWrite> writes;
  };
  const std::vector<Case> cases = {
      {"nothing changed: nothing written", untouched, untouched, {}},
      {"switched on", untouched, Port(true, 8750, false, ""), {{"远程控制", "启用", "真"}}},
      {"switched off",
       Port(true, 9000, true, "t"),
       Port(false, 9000, true, "t"),
       {{"远程控制", "启用", "假"}}},
      {"moved",
       Port(true, 9000, false, "t"),
       Port(true, 9001, false, "t"),
       {{"远程控制", "端口", "9001"}}},
      {"every key, in the file's order",
       untouched,
       Port(true, 8751, true, "0123456789abcdef0123456789abcdef"),
       {{"远程控制", "启用", "真"},
        {"远程控制", "端口", "8751"},
        {"远程控制", "局域网", "真"},
        {"远程控制", "口令", "0123456789abcdef0123456789abcdef"}}},
      {"a token cleared",
       Port(true, 8750, false, "abc"),
       Port(true, 8750, false, ""),
       {{"远程控制", "口令", ""}}},
      {"a port that could not be read, put right",
       Port(false, 0, false, ""),
       Port(false, 8750, false, ""),
       {{"远程控制", "端口", "8750"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RemoteWrites(c.before, c.after), c.writes);
  }
}

// Events out: the two lists are written when changed, after the port's keys,
// and a change of them alone leaves the port as it is.
TEST(RemoteWritesTest, EventTargets) {
  const RemotePortSettings before = Port(true, 8750, false, "t");
  RemotePortSettings osc = before;
  osc.eventOsc = "127.0.0.1:9000";
  RemotePortSettings both = osc;
  both.eventHttp = "http://127.0.0.1/e?x={event}";
  RemotePortSettings moved = both;
  moved.port = 8751;
  struct Case {
    const char* name;
    RemotePortSettings before, after;
    std::vector<ProfileWrite> writes;
    bool samePort;
  };
  const std::vector<Case> cases = {
      {"OSC targets set", before, osc, {{"远程控制", "事件OSC", "127.0.0.1:9000"}}, true},
      {"HTTP targets set",
       osc,
       both,
       {{"远程控制", "事件HTTP", "http://127.0.0.1/e?x={event}"}},
       true},
      {"both cleared",
       both,
       before,
       {{"远程控制", "事件OSC", ""}, {"远程控制", "事件HTTP", ""}},
       true},
      {"the port moved too",
       before,
       moved,
       {{"远程控制", "端口", "8751"},
        {"远程控制", "事件OSC", "127.0.0.1:9000"},
        {"远程控制", "事件HTTP", "http://127.0.0.1/e?x={event}"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RemoteWrites(c.before, c.after), c.writes);
    EXPECT_EQ(SamePortSettings(c.before, c.after), c.samePort);
  }
}

// The view key and OSC in are written when changed, after the others. A new
// view key, like a new token, is taken by a running port (not "the same port
// settings": the caller hands it over); OSC in leaves the port alone.
TEST(RemoteWritesTest, ViewKeyAndOscIn) {
  const RemotePortSettings before = Port(true, 8750, false, "t");
  RemotePortSettings keyed = before;
  keyed.viewKey = "v-1";
  RemotePortSettings osc = before;
  osc.oscPort = 9100;
  osc.oscSources = "10.0.0.0/8";
  RemotePortSettings everything = keyed;
  everything.eventOsc = "127.0.0.1:9000";
  everything.oscPort = 9100;
  everything.oscSources = "10.0.0.0/8";
  struct Case {
    const char* name;
    RemotePortSettings before, after;
    std::vector<ProfileWrite> writes;
    bool samePort;
  };
  const std::vector<Case> cases = {
      {"a view key set", before, keyed, {{"远程控制", "查看口令", "v-1"}}, false},
      {"a view key cleared", keyed, before, {{"远程控制", "查看口令", ""}}, false},
      {"OSC in on",
       before,
       osc,
       {{"远程控制", "OSC端口", "9100"}, {"远程控制", "OSC来源", "10.0.0.0/8"}},
       true},
      {"OSC in off: the port's key left empty, the senders kept",
       osc,
       [&] {
         RemotePortSettings off = osc;
         off.oscPort = 0;
         return off;
       }(),
       {{"远程控制", "OSC端口", ""}},
       true},
      {"all of them, in the file's order",
       before,
       everything,
       {{"远程控制", "事件OSC", "127.0.0.1:9000"},
        {"远程控制", "查看口令", "v-1"},
        {"远程控制", "OSC端口", "9100"},
        {"远程控制", "OSC来源", "10.0.0.0/8"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RemoteWrites(c.before, c.after), c.writes);
    EXPECT_EQ(SamePortSettings(c.before, c.after), c.samePort);
  }
}

TEST(OscPortTextTest, EmptyIsOffOtherwiseAUsablePort) {
  struct Case {
    const char* text;
    std::optional<int> port;
  } cases[] = {
      {"", 0},
      {"  ", 0},
      {"9100", 9100},
      {" 9100 ", 9100},
      {"１２３", 123},
      {"0", std::nullopt},
      {"65536", std::nullopt},
      {"udp", std::nullopt},
      {"-1", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadOscPortText(c.text), c.port) << "\"" << c.text << "\"";
    EXPECT_EQ(OscPortProblem(c.text).has_value(), !c.port.has_value()) << "\"" << c.text << "\"";
  }
  EXPECT_EQ(OscPortProblem("0").value_or(""),
            "OSC端口“0”无法使用：请填写1到65535之间的整数，留空则不接收OSC。参数未保存。");
  // What the page shows for what it read.
  EXPECT_EQ(OscPortText(0), "");
  EXPECT_EQ(OscPortText(9100), "9100");
  EXPECT_EQ(ReadOscPortText(OscPortText(9100)), 9100);
  EXPECT_EQ(ReadOscPortText(OscPortText(0)), 0);
}

TEST(ViewKeyTest, OnlyWhatAnAddressCarriesAsItStands) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},
      {"0123456789abcdef0123456789abcdef", true},
      {"Studio-1.view_key~", true},
      {"a b", false},
      {"key&token=x", false},
      {"k?e", false},
      {"k#1", false},
      {"%41", false},
      {"\xB2\xE9\xBF\xB4", false},  // 查看, GBK
  };
  for (const auto& [text, usable] : cases) {
    EXPECT_EQ(!ViewKeyProblem(text).has_value(), usable) << "\"" << text << "\"";
  }
}

TEST(HexTextTest, TwoLowerCaseDigitsPerByte) {
  EXPECT_EQ(HexText({}), "");
  const std::array<std::uint8_t, 4> bytes{0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(HexText(bytes), "000fa0ff");
  std::array<std::uint8_t, kTokenBytes> token{};
  for (std::size_t i = 0; i < token.size(); ++i) token[i] = static_cast<std::uint8_t>(i * 17);
  EXPECT_EQ(HexText(token), "00112233445566778899aabbccddeeff");
  EXPECT_EQ(HexText(token).size(), 32u);
}

TEST(BrowserAddressesTest, LoopbackFirstThenTheMachinesAddressesAndName) {
  const std::vector<std::string> none;
  const std::vector<std::string> found{"192.168.1.20", "127.0.0.1", "10.0.0.5", "192.168.1.20",
                                       "0.0.0.0"};
  struct Case {
    const char* name;
    int port;
    bool lan;
    const std::vector<std::string>& ipv4;
    const char* computer;
    std::vector<std::string> expected;
  } cases[] = {
      {"this machine only", 8750, false, found, "STUDIO", {"http://127.0.0.1:8750/"}},
      {"local network",
       9000,
       true,
       found,
       "STUDIO",
       {"http://127.0.0.1:9000/", "http://192.168.1.20:9000/", "http://10.0.0.5:9000/",
        "http://STUDIO:9000/"}},
      {"no adapters, no name", 1, true, none, "", {"http://127.0.0.1:1/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BrowserAddresses(c.port, c.lan, c.ipv4, c.computer), c.expected);
    EXPECT_EQ(BrowserAddresses(c.port, c.lan, c.ipv4, c.computer, ""), c.expected);
  }
}

TEST(BrowserAddressesTest, EachCarriesTheViewKeyWhenOneIsSet) {
  const std::vector<std::string> found{"192.168.1.20"};
  EXPECT_EQ(BrowserAddresses(8750, false, found, "STUDIO", "k3y-A.b_c~"),
            (std::vector<std::string>{"http://127.0.0.1:8750/?key=k3y-A.b_c~"}));
  EXPECT_EQ(BrowserAddresses(9000, true, found, "STUDIO", "abc"),
            (std::vector<std::string>{"http://127.0.0.1:9000/?key=abc",
                                      "http://192.168.1.20:9000/?key=abc",
                                      "http://STUDIO:9000/?key=abc"}));
  // A key written into config.ini by hand, as the port compares it (UTF-8).
  EXPECT_EQ(BrowserAddresses(8750, false, found, "STUDIO", "a b&\xE6\x9F\xA5"),
            (std::vector<std::string>{"http://127.0.0.1:8750/?key=a%20b%26%E6%9F%A5"}));
}

TEST(Ipv4TextTest, DottedDecimal) {
  const std::uint8_t a[4] = {192, 168, 0, 1};
  const std::uint8_t b[4] = {0, 0, 0, 0};
  const std::uint8_t c[4] = {255, 255, 255, 255};
  EXPECT_EQ(Ipv4Text(a), "192.168.0.1");
  EXPECT_EQ(Ipv4Text(b), "0.0.0.0");
  EXPECT_EQ(Ipv4Text(c), "255.255.255.255");
}

TEST(RemoteStatusLineTest, SaysWhereThePortStands) {
  struct Case {
    const char* name;
    RemotePortState state;
    bool tokenMissing;
    std::string expected;
  } cases[] = {
      {"off", {RemotePortPhase::Off, 8750, 0}, false, "远程控制未开启。"},
      {"off, ticked without a token: the warning before the save",
       {RemotePortPhase::Off, 8750, 0},
       true,
       "远程控制未开启。\r\n口令为空：经端口的所有修改都会被拒绝，只能读取状态。"},
      {"open", {RemotePortPhase::Open, 8750, 0}, false, "已开启：http://127.0.0.1:8750/"},
      {"open without a token",
       {RemotePortPhase::Open, 8750, 0},
       true,
       "已开启：http://127.0.0.1:8750/\r\n口令为空：经端口的所有修改都会被拒绝，只能读取状态。"},
      {"applying", {RemotePortPhase::Applying, 8750, 0}, false, "正在应用远程控制设置…"},
      {"held by another program",
       {RemotePortPhase::Failed, 8750, 10048},
       true,
       "无法打开端口 8750：该端口已被其他程序占用。时钟照常运行。"},
      {"refused by the system",
       {RemotePortPhase::Failed, 80, 10013},
       false,
       "无法打开端口 80：系统不允许使用该端口（可能已被其他程序独占或为系统保留）。时钟照常运行。"},
      {"a port out of range",
       {RemotePortPhase::Failed, 70000, kFailureUnusablePort},
       false,
       "无法打开端口 70000：端口号必须是1到65535之间的整数。时钟照常运行。"},
      {"another error",
       {RemotePortPhase::Failed, 9000, 10022},
       false,
       "无法打开端口 9000：系统错误 10022。时钟照常运行。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RemoteStatusLine(c.state, "http://127.0.0.1:" + std::to_string(c.state.port) + "/",
                               c.tokenMissing),
              c.expected);
  }
}

}  // namespace
}  // namespace vantrel
