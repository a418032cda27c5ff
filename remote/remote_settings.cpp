#include "remote/remote_settings.h"

#include "base/text_values.h"

namespace vantrel::remote {

RemoteSettings LoadRemoteSettings(const ProfileReader& read) {
  RemoteSettings settings;
  settings.enabled = IsFlagOn(read(kRemoteSection, kEnabledKey));
  const std::string port = read(kRemoteSection, kPortKey);
  settings.port = port.empty() ? kDefaultPort : TextToInt(port);
  settings.lan = IsFlagOn(read(kRemoteSection, kLanKey));
  settings.token = read(kRemoteSection, kTokenKey);
  // Events out.
  settings.eventOsc = read(kRemoteSection, kEventOscKey);
  settings.eventHttp = read(kRemoteSection, kEventHttpKey);
  settings.viewKey = read(kRemoteSection, kViewKeyKey);
  // OSC in: empty is off.
  const std::string oscPort = read(kRemoteSection, kOscPortKey);
  settings.oscPort = oscPort.empty() ? 0 : TextToInt(oscPort);
  settings.oscSources = read(kRemoteSection, kOscSourcesKey);
  return settings;
}

}  // namespace vantrel::remote
