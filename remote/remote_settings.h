#pragma once
// The control port's settings: section 远程控制 of config.ini. They have a
// loader of their own, outside the settings record, so that a save of the
// settings window never writes the section into a file that lacks it. A file
// without the section leaves the port closed.

#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.h"

namespace vantrel::remote {

inline constexpr std::string_view kRemoteSection = "远程控制";
inline constexpr std::string_view kEnabledKey = "启用";
inline constexpr std::string_view kPortKey = "端口";
inline constexpr std::string_view kLanKey = "局域网";
inline constexpr std::string_view kTokenKey = "口令";

inline constexpr std::uint16_t kDefaultPort = 8750;

struct RemoteSettings {
  bool enabled = false;     // 启用 is exactly "真"
  int port = kDefaultPort;  // 端口; empty gives the default, anything else its leading number
  bool lan = false;         // 局域网 is exactly "真": every interface, else 127.0.0.1 only
  std::string token;        // 口令 as written; empty refuses every change
  friend bool operator==(const RemoteSettings&, const RemoteSettings&) = default;
};

// One read per key, in the order above.
RemoteSettings LoadRemoteSettings(const ProfileReader& read);

// A port the server can listen on: 1 to 65535.
bool IsUsablePort(int port);

}  // namespace vantrel::remote
