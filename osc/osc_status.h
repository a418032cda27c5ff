#pragma once
// What OSC in has done, and the line the page "联动" shows for it. Portable;
// the texts are GBK.

#include <cstdint>
#include <string>

namespace vantrel::osc {

// The counts of an OSC receiver since it was opened.
struct OscCounts {
  std::uint64_t datagrams = 0;       // datagrams received, from anyone
  std::uint64_t ignoredSenders = 0;  // datagrams from a sender not allowed
  std::uint64_t badPackets = 0;      // datagrams that are no OSC packet (oversized ones too)
  std::uint64_t oversized = 0;       // of these, the ones larger than a packet may be
  std::uint64_t refused = 0;         // messages that are no change the control port takes
  std::uint64_t releases = 0;        // a button's release: nothing to do
  std::uint64_t dropped = 0;         // changes dropped: too many waiting, or no way in
  std::uint64_t handedOver = 0;      // changes handed to the window thread
  std::uint64_t carriedOut = 0;      // changes the clock carried out
  std::uint64_t failed = 0;          // changes the clock could not carry out
  friend bool operator==(const OscCounts&, const OscCounts&) = default;
};

enum class OscInPhase {
  Off,         // OSC端口 empty
  Open,        // listening
  Failed,      // the port could not be opened
  BadSources,  // OSC来源 holds an entry that is no address or range
};

struct OscInState {
  OscInPhase phase = OscInPhase::Off;
  int port = 0;
  bool lan = false;  // every interface, else 127.0.0.1 only
  // Failed: the system's error number, or a failure of settings/remote_page.h
  // (kFailureUnusablePort, kFailureNoMailbox).
  int failure = 0;
  std::string badEntry;  // BadSources: the entry, as written (GBK)
  OscCounts counts;      // Open: what the receiver counted
};

// The status line: "OSC已开启：UDP 127.0.0.1:9000" (or 0.0.0.0 with every
// interface), "OSC未开启。", "无法打开OSC端口 N：REASON。" or why OSC来源 keeps
// it off; when open and anything was ignored, a second line with the counts
// that are not zero.
std::string OscStatusLine(const OscInState& state);

}  // namespace vantrel::osc
