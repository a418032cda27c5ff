// The control port's settings in config.ini.

#include "remote/remote_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vantrel::remote {
namespace {

struct SettingsCase {
  const char* name;
  std::map<std::string, std::string> values;  // key of section 远程控制 -> text
  RemoteSettings expected;
};

TEST(RemoteSettingsTest, ReadsSectionRemoteControl) {
  const SettingsCase cases[] = {
      {"no section: off, default port", {}, {false, 8750, false, "", "", "", "", 0, ""}},
      {"on with a token",
       {{"启用", "真"}, {"口令", "abc"}},
       {true, 8750, false, "abc", "", "", "", 0, ""}},
      {"only exactly 真 is on",
       {{"启用", "true"}, {"局域网", "1"}},
       {false, 8750, false, "", "", "", "", 0, ""}},
      {"on, port, LAN",
       {{"启用", "真"}, {"端口", "9000"}, {"局域网", "真"}},
       {true, 9000, true, "", "", "", "", 0, ""}},
      {"a port read as its leading number",
       {{"端口", "8080x"}},
       {false, 8080, false, "", "", "", "", 0, ""}},
      {"a port that is no number", {{"端口", "abc"}}, {false, 0, false, "", "", "", "", 0, ""}},
      {"the token kept as written",
       {{"口令", " a b "}},
       {false, 8750, false, " a b ", "", "", "", 0, ""}},
      // Events out: the lists as written, whether or not the port is on.
      {"event targets as written",
       {{"事件OSC", "127.0.0.1:9000 desk:53000"}, {"事件HTTP", "http://h/x?e={event}"}},
       {false, 8750, false, "", "127.0.0.1:9000 desk:53000", "http://h/x?e={event}", "", 0, ""}},
      {"a view key as written",
       {{"查看口令", "k3y"}},
       {false, 8750, false, "", "", "", "k3y", 0, ""}},
      // OSC in: off unless the port is given.
      {"OSC port and senders",
       {{"OSC端口", "9100"}, {"OSC来源", "192.168.1.0/24 10.0.0.5"}},
       {false, 8750, false, "", "", "", "", 9100, "192.168.1.0/24 10.0.0.5"}},
      {"an OSC port read as its leading number",
       {{"OSC端口", "9100 "}},
       {false, 8750, false, "", "", "", "", 9100, ""}},
      {"an OSC port that is no number: kept as 0, off",
       {{"OSC端口", "udp"}},
       {false, 8750, false, "", "", "", "", 0, ""}},
      {"an OSC port out of range kept as it is (not opened)",
       {{"OSC端口", "70000"}},
       {false, 8750, false, "", "", "", "", 70000, ""}},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    int reads = 0;
    const RemoteSettings settings =
        LoadRemoteSettings([&](std::string_view section, std::string_view key) -> std::string {
          ++reads;
          EXPECT_EQ(section, kRemoteSection);
          const auto found = c.values.find(std::string(key));
          return found == c.values.end() ? std::string() : found->second;
        });
    EXPECT_EQ(settings, c.expected);
    EXPECT_EQ(reads, 9);
  }
}

TEST(RemoteSettingsTest, UsablePorts) {
  const std::pair<int, bool> cases[] = {{0, false},    {1, true},      {8750, true},
                                        {65535, true}, {65536, false}, {-1, false}};
  for (const auto& [port, usable] : cases) EXPECT_EQ(IsUsablePort(port), usable) << port;
}

}  // namespace
}  // namespace vantrel::remote
