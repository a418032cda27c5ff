#pragma once
// The control port's settings: section 远程控制 of config.ini. They have a
// loader of their own, outside the settings record, so that a save of the
// settings window never writes the section into a file that lacks it (the
// window's "远程控制" page writes only the keys changed on it). A file without
// the section leaves the port closed.

#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "settings/remote_page.h"

namespace vantrel::remote {

inline constexpr std::string_view kRemoteSection = vantrel::kRemoteSection;
inline constexpr std::string_view kEnabledKey = kRemoteEnabledKey;
inline constexpr std::string_view kPortKey = kRemotePortKey;
inline constexpr std::string_view kLanKey = kRemoteLanKey;
inline constexpr std::string_view kTokenKey = kRemoteTokenKey;
inline constexpr std::string_view kEventOscKey = kRemoteEventOscKey;
inline constexpr std::string_view kEventHttpKey = kRemoteEventHttpKey;
inline constexpr std::string_view kViewKeyKey = kRemoteViewKeyKey;
inline constexpr std::string_view kOscPortKey = kRemoteOscPortKey;
inline constexpr std::string_view kOscSourcesKey = kRemoteOscSourcesKey;

inline constexpr std::uint16_t kDefaultPort = kDefaultRemotePort;

using RemoteSettings = RemotePortSettings;

// One read per key, in the order above.
RemoteSettings LoadRemoteSettings(const ProfileReader& read);

using vantrel::IsUsablePort;

}  // namespace vantrel::remote
