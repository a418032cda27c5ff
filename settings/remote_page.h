#pragma once
// The "远程控制" page of the settings window: the control port's settings as
// the page shows and saves them, the addresses a browser opens, the page's
// status line and the text of a new token. Portable; texts are GBK.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"

namespace vantrel {

// Section 远程控制 of config.ini. It lies outside the settings record: the
// control port reads it at start-up, and "保存" writes a key of it only when
// it was changed on the page, so that a file without the section stays
// without it.
inline constexpr std::string_view kRemoteSection = "远程控制";
inline constexpr std::string_view kRemoteEnabledKey = "启用";
inline constexpr std::string_view kRemotePortKey = "端口";
inline constexpr std::string_view kRemoteLanKey = "局域网";
inline constexpr std::string_view kRemoteTokenKey = "口令";
// Events out: where the program's events go (osc/clock_events.h).
inline constexpr std::string_view kRemoteEventOscKey = "事件OSC";
inline constexpr std::string_view kRemoteEventHttpKey = "事件HTTP";
// The view key: what a browser view, the feed and the state need when set.
inline constexpr std::string_view kRemoteViewKeyKey = "查看口令";
// OSC in: the UDP port the program takes OSC messages on, and the senders
// allowed besides this PC itself.
inline constexpr std::string_view kRemoteOscPortKey = "OSC端口";
inline constexpr std::string_view kRemoteOscSourcesKey = "OSC来源";

inline constexpr int kDefaultRemotePort = 8750;

struct RemotePortSettings {
  bool enabled = false;           // 启用 is exactly "真"
  int port = kDefaultRemotePort;  // 端口; empty gives the default, anything else its leading number
  bool lan = false;   // 局域网 is exactly "真": every interface, else 127.0.0.1 only
  std::string token;  // 口令 as written; empty refuses every change
  // Events out, as written (GBK): lists separated by spaces, empty sends
  // nothing. They go out whether or not the port is on.
  std::string eventOsc;   // 事件OSC: host:port ...
  std::string eventHttp;  // 事件HTTP: http://... ...
  // 查看口令 as written: when set, reading the clock over the port needs it
  // (or the token); empty leaves reading open.
  std::string viewKey;
  // OSC in: 0 when OSC端口 is empty (off), else its leading number (which may
  // be no usable port: OSC in then stays off and the page says why).
  int oscPort = 0;
  // OSC来源 as written (GBK): addresses and ranges; empty allows this PC only.
  std::string oscSources;
  friend bool operator==(const RemotePortSettings&, const RemotePortSettings&) = default;
};

// Events out: an entry of 事件OSC or 事件HTTP that "保存" refuses, and why
// (GBK, naming the entry). `httpField` says which field holds it.
struct EventTargetsRefusal {
  bool httpField = false;
  std::string message;
};

// Whether two settings differ only in what the port itself does not use (the
// event targets, OSC in): a save that changed only these leaves a running
// port alone. (A new token or view key is not the same: the running port
// takes it where it listens.)
bool SamePortSettings(RemotePortSettings a, RemotePortSettings b);

// OSC端口 as the page shows it: empty for 0 (off), else the number.
std::string OscPortText(int oscPort);

// OSC端口 typed on the page: empty (or spaces) is 0, off; otherwise a whole
// number from 1 to 65535 read as ReadPortText reads it. Nothing for anything else.
std::optional<int> ReadOscPortText(std::string_view text);

// The message that refuses an OSC端口 "保存" cannot take, naming the text typed.
std::optional<std::string> OscPortProblem(std::string_view text);

// The view key typed on the page, refused when it cannot travel in an address
// as it stands: nothing when it is usable (empty, or letters, digits and
// - . _ ~), else the message that says so.
std::optional<std::string> ViewKeyProblem(std::string_view text);

// A port the server can listen on: 1 to 65535.
bool IsUsablePort(int port);

// The port typed on the page, read as the other pages read numbers (full-width
// digits and spaces around them allowed): a whole number from 1 to 65535.
std::optional<int> ReadPortText(std::string_view text);

// The message that refuses a port "保存" cannot take, naming the text typed;
// nothing when it is usable.
std::optional<std::string> PortProblem(std::string_view text);

// The keys of section 远程控制 whose values differ between `before` and
// `after`, in the order 启用, 端口, 局域网, 口令, 事件OSC, 事件HTTP, 查看口令,
// OSC端口, OSC来源: flags as "真"/"假", the ports as plain decimal (OSC端口
// empty when off), the token, key, targets and senders as typed.
// Nothing when they are equal.
std::vector<ProfileWrite> RemoteWrites(const RemotePortSettings& before,
                                       const RemotePortSettings& after);

// Bytes as lower-case hexadecimal, two digits each.
std::string HexText(std::span<const std::uint8_t> bytes);

// The bytes of a new token: 16 random bytes give 32 hex digits.
inline constexpr std::size_t kTokenBytes = 16;

// An IPv4 address in dotted form.
std::string Ipv4Text(const std::uint8_t (&octets)[4]);

// The addresses a browser opens the clock at: http://127.0.0.1:PORT/ first;
// with `lan` then each of the machine's IPv4 addresses (loopback ones, the
// unspecified 0.0.0.0 and repeats left out) and the computer's name. With
// a view key (UTF-8, as the port compares it), each carries it:
// ".../?key=KEY", any byte but letters, digits and - . _ ~ as %XX.
std::vector<std::string> BrowserAddresses(int port, bool lan, std::span<const std::string> ipv4,
                                          std::string_view computerName,
                                          std::string_view viewKey = {});

// Where the control port stands, for the page's status line.
enum class RemotePortPhase { Off, Applying, Open, Failed };

struct RemotePortState {
  RemotePortPhase phase = RemotePortPhase::Off;
  int port = 0;
  // Failed: the system's error number (a Windows Sockets error), or one of
  // the values below.
  int failure = 0;
};

// Failures that are no system error.
inline constexpr int kFailureUnusablePort = -1;  // the port is not from 1 to 65535
inline constexpr int kFailureNoMailbox = -2;     // the window the changes go through is missing

// Why a port could not be opened, in plain words: "该端口已被其他程序占用" and the like.
std::string PortFailureReason(int failure);

// The page's status line: "已开启：ADDRESS", "远程控制未开启。", "正在应用…"
// or "无法打开端口 N：REASON"; unless the port failed, with `tokenMissing` (the
// switch ticked, the token empty) the note that every change through the port
// is refused. `address` is the first address.
std::string RemoteStatusLine(const RemotePortState& state, std::string_view address,
                             bool tokenMissing);

}  // namespace vantrel
