#include "settings/remote_page.h"

#include <algorithm>

#include "base/text_values.h"
#include "settings/typed_fields.h"

namespace vantrel {

bool SamePortSettings(RemotePortSettings a, RemotePortSettings b) {
  // Events out and OSC in have senders and a receiver of their own.
  a.eventOsc = b.eventOsc;
  a.eventHttp = b.eventHttp;
  a.oscPort = b.oscPort;
  a.oscSources = b.oscSources;
  return a == b;
}

bool IsUsablePort(int port) { return port >= 1 && port <= 65535; }

std::optional<int> ReadPortText(std::string_view text) {
  const std::optional<int> port = ReadWholeNumber(text, 65535);
  if (!port || !IsUsablePort(*port)) return std::nullopt;
  return port;
}

std::optional<std::string> PortProblem(std::string_view text) {
  if (ReadPortText(text)) return std::nullopt;
  return "端口“" + std::string(text) + "”无法使用：请填写1到65535之间的整数。参数未保存。";
}

std::string OscPortText(int oscPort) {
  return oscPort == 0 ? std::string() : std::to_string(oscPort);
}

std::optional<int> ReadOscPortText(std::string_view text) {
  if (text.find_first_not_of(" \t") == std::string_view::npos) return 0;
  return ReadPortText(text);
}

std::optional<std::string> OscPortProblem(std::string_view text) {
  if (ReadOscPortText(text)) return std::nullopt;
  return "OSC端口“" + std::string(text) +
         "”无法使用：请填写1到65535之间的整数，留空则不接收OSC。参数未保存。";
}

std::optional<std::string> ViewKeyProblem(std::string_view text) {
  const bool usable = std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '.' || c == '_' || c == '~';
  });
  if (usable) return std::nullopt;
  return "查看口令只能由英文字母、数字和 - . _ ~ 组成（可按“生成查看口令”自动生成）。参数未保存。";
}

std::vector<ProfileWrite> RemoteWrites(const RemotePortSettings& before,
                                       const RemotePortSettings& after) {
  std::vector<ProfileWrite> writes;
  if (after.enabled != before.enabled) {
    writes.push_back({kRemoteSection, kRemoteEnabledKey, std::string(FlagText(after.enabled))});
  }
  if (after.port != before.port) {
    writes.push_back({kRemoteSection, kRemotePortKey, std::to_string(after.port)});
  }
  if (after.lan != before.lan) {
    writes.push_back({kRemoteSection, kRemoteLanKey, std::string(FlagText(after.lan))});
  }
  if (after.token != before.token) {
    writes.push_back({kRemoteSection, kRemoteTokenKey, after.token});
  }
  // Events out.
  if (after.eventOsc != before.eventOsc) {
    writes.push_back({kRemoteSection, kRemoteEventOscKey, after.eventOsc});
  }
  if (after.eventHttp != before.eventHttp) {
    writes.push_back({kRemoteSection, kRemoteEventHttpKey, after.eventHttp});
  }
  if (after.viewKey != before.viewKey) {
    writes.push_back({kRemoteSection, kRemoteViewKeyKey, after.viewKey});
  }
  // OSC in.
  if (after.oscPort != before.oscPort) {
    writes.push_back({kRemoteSection, kRemoteOscPortKey, OscPortText(after.oscPort)});
  }
  if (after.oscSources != before.oscSources) {
    writes.push_back({kRemoteSection, kRemoteOscSourcesKey, after.oscSources});
  }
  return writes;
}

std::string HexText(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

std::string Ipv4Text(const std::uint8_t (&octets)[4]) {
  return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." +
         std::to_string(octets[2]) + "." + std::to_string(octets[3]);
}

std::vector<std::string> BrowserAddresses(int port, bool lan, std::span<const std::string> ipv4,
                                          std::string_view computerName,
                                          std::string_view viewKey) {
  // A key "保存" takes needs no escape (ViewKeyProblem); one written into
  // config.ini by hand may.
  std::string query;
  if (!viewKey.empty()) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    query = "?key=";
    for (const char c : viewKey) {
      if (!ViewKeyProblem(std::string_view(&c, 1))) {
        query += c;
      } else {
        const auto byte = static_cast<unsigned char>(c);
        query += '%';
        query += kDigits[byte >> 4];
        query += kDigits[byte & 0x0F];
      }
    }
  }
  const auto address = [port, &query](std::string_view host) {
    return "http://" + std::string(host) + ":" + std::to_string(port) + "/" + query;
  };
  std::vector<std::string> addresses{address("127.0.0.1")};
  if (!lan) return addresses;
  for (const std::string& host : ipv4) {
    if (host.empty() || host.starts_with("127.") || host == "0.0.0.0") continue;
    std::string text = address(host);
    if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) {
      addresses.push_back(std::move(text));
    }
  }
  if (!computerName.empty()) addresses.push_back(address(computerName));
  return addresses;
}

std::string PortFailureReason(int failure) {
  switch (failure) {
    case kFailureUnusablePort:
      return "端口号必须是1到65535之间的整数";
    case kFailureNoMailbox:
      return "程序无法建立接收远程修改的窗口";
    case 10048:  // WSAEADDRINUSE
      return "该端口已被其他程序占用";
    case 10013:  // WSAEACCES
      return "系统不允许使用该端口（可能已被其他程序独占或为系统保留）";
    case 10049:  // WSAEADDRNOTAVAIL
      return "本机没有可用于监听的地址";
    case 10055:  // WSAENOBUFS
    case 10024:  // WSAEMFILE
      return "系统资源不足";
    case 10093:  // WSANOTINITIALISED
    case 10050:  // WSAENETDOWN
      return "网络功能不可用";
    default:
      return "系统错误 " + std::to_string(failure);
  }
}

std::string RemoteStatusLine(const RemotePortState& state, std::string_view address,
                             bool tokenMissing) {
  std::string text;
  switch (state.phase) {
    case RemotePortPhase::Off:
      text = "远程控制未开启。";
      break;
    case RemotePortPhase::Applying:
      text = "正在应用远程控制设置…";
      break;
    case RemotePortPhase::Open:
      text = "已开启：" + std::string(address);
      break;
    case RemotePortPhase::Failed:
      text = "无法打开端口 " + std::to_string(state.port) + "：" +
             PortFailureReason(state.failure) + "。时钟照常运行。";
      break;
  }
  if (tokenMissing && state.phase != RemotePortPhase::Failed) {
    text += "\r\n口令为空：经端口的所有修改都会被拒绝，只能读取状态。";
  }
  return text;
}

}  // namespace vantrel
